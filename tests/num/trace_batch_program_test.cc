// Whole-program tests of orvidan-num trace SOURCE... --to FOLDER: every file
// byte for byte as its own trace SOURCE TARGET writes it, at one, two and
// many jobs; the summary table; a failing file that leaves the others
// written and nothing of its own; and the batches refused before anything
// is traced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::fileExists;
using orvidan::testing::namesIn;
using orvidan::testing::Point;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::writeFile;

class TraceBatch : public NumRunTest {
 protected:
  // Fields of every source format: a track and a cluster as point files, a
  // swath as text, the survey as LAS.
  std::vector<std::string> writeSources() {
    // A fixed seed gives the same fields on each run. No expected coordinates depend on them,
    // since the tests compare the program's outputs with one another.
    std::mt19937_64 random(24);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Point> track, cluster;
    // The track runs from x = 0 to 29.99 along a sine curve, with normal noise of deviation 0.05
    // in y.
    for (int i = 0; i < 3000; ++i)
      track.emplace_back(i * 0.01, std::sin(i * 0.003) + noise(random));
    // Scaling by 20 turns the deviation of 0.05 into 1, a round cloud about the origin.
    for (int i = 0; i < 4000; ++i) cluster.emplace_back(noise(random) * 20, noise(random) * 20);
    writeFile(scratch.file("track.num"), encodePoints(track));
    writeFile(scratch.file("cluster.num"), encodePoints(cluster));
    std::ostringstream swath;
    swath << "x,y,z\n";
    // The points fill a strip 30 long and 3 wide. The z column just counts the rows, so it is a
    // third column for the reader to deal with.
    for (int i = 0; i < 5000; ++i)
      swath << unit(random) * 30 << ',' << unit(random) * 3 << ',' << i << '\n';
    writeFile(scratch.file("swath.csv"), swath.str());
    // The order is relied on: tests pick sources by index and expect the survey in the last row.
    // The first three names are relative to the scratch folder, while the survey is read from the
    // source tree.
    return {"track.num", "cluster.num", "swath.csv", ORVIDAN_SOURCE "/examples/survey.las"};
  }

  // The words of each line of the summary table after its header, the
  // totals last unless `totals` is false.
  static std::vector<std::vector<std::string>> rowsOf(const std::string& table,
                                                      bool totals = false) {
    // Splitting at blanks makes the result independent of column widths, but it works only for
    // file names without blanks.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::vector<std::string> row;
      for (std::string word; words >> word;) row.push_back(word);
      rows.push_back(row);
    }
    // The check for emptiness matters because pop_back on an empty vector is undefined, and a
    // failed run may have printed no table.
    if (!rows.empty() && !totals) rows.pop_back();
    return rows;
  }
};

TEST_F(TraceBatch, EveryFileIsItsOwnTraceAtEveryNumberOfJobs) {
  const std::vector<std::string> sources = writeSources();
  for (const char* extension : {"num", "csv", "las"}) {
    std::vector<std::string> single;
    for (const std::string& source : sources) {
      // For a name without a slash rfind gives npos, and adding one wraps to 0, so the whole name
      // is kept. The survey's path is cut to "survey.las".
      const std::string name = source.substr(source.rfind('/') + 1);
      std::string target = "single-";
      // Appends the name up to its last dot and then the new extension: "swath.csv" becomes
      // "single-swath.num" in the first round.
      target.append(name, 0, name.rfind('.')).append(".").append(extension);
      const ProgramResult result = run({"trace", source, target, "--rd", "0.3", "--cyd", "1"});
      ASSERT_EQ(result.status, 0) << result.err;
      single.push_back(target);
    }
    // One job does the files in turn, two share them, and 64 is far more than the four files can
    // use.
    for (const char* jobs : {"1", "2", "64"}) {
      std::string folder = "out-";
      folder.append(extension).append("-").append(jobs);
      // The tracing options must equal those of the single runs above, or the bytes would differ
      // for a reason other than batching. Each extension and job count gets its own folder, so
      // nothing from an earlier round is counted.
      const ProgramResult batch =
          run({"trace", sources[0], sources[1], sources[2], sources[3], "--to", folder, "--as",
               extension, "--rd", "0.3", "--cyd", "1", "--jobs", jobs});
      ASSERT_EQ(batch.status, 0) << batch.err;
      const bool pointFiles = std::string_view(extension) == "num";
      // The point files with the sidecars of the survey's system.
      EXPECT_EQ(namesIn(scratch.file(folder)).size(), pointFiles ? 5u : 4u);
      for (const std::string& target : single) {
        const std::string name = target.substr(std::string("single-").size());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole files, some of
        // them binary.
        EXPECT_TRUE(readFile(scratch.file(folder + "/" + name)) == readFile(scratch.file(target)))
            << folder << "/" << name;
        if (pointFiles) {
          // Only equality is asked for, so a sidecar that is absent from both sides passes as
          // well.
          EXPECT_EQ(fileExists(scratch.file(folder + "/" + name + ".prj")),
                    fileExists(scratch.file(target + ".prj")));
        }
      }
      // Rows must follow the order of the command line, whichever job finishes first.
      const auto rows = rowsOf(batch.out);
      ASSERT_EQ(rows.size(), 4u) << batch.out;
      EXPECT_EQ(rows[0][0], "track.num");
      EXPECT_EQ(rows[3][1], "160");  // the survey's points
    }
  }
}

TEST_F(TraceBatch, TheTableHoldsEachFilesFigures) {
  // Two pairs and two lone points, each a chain of its own.
  writeFile(scratch.file("field.txt"), "x y\n0 0\n0.5 0\n10 0\n10.5 0.5\n30 5\n3 40\n");
  writeFile(scratch.file("grid.num"), encodePoints({{0, 0}, {0, 1}, {0, 2}, {5, 0}}));
  const ProgramResult result =
      run({"trace", "field.txt", "grid.num", "--to", "out", "--rd", "1", "--cyd", "1"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto rows = rowsOf(result.out, true);
  ASSERT_EQ(rows.size(), 3u);
  // The last row is the sum of the two above: 6 + 4 = 10, 4 + 3 = 7, 0 + 0 = 0 and 3 + 2 = 5.
  const std::vector<std::vector<std::string>> figures = {{"field.txt", "6", "4", "0", "3"},
                                                         {"grid.num", "4", "3", "0", "2"},
                                                         {"celkem", "10", "7", "0", "5"}};
  for (std::size_t r = 0; r < 3; ++r) {
    // The last word of a row is the elapsed time, which varies from run to run, so it is left out.
    EXPECT_EQ(std::vector<std::string>(rows[r].begin(), rows[r].end() - 1), figures[r]);
  }
  EXPECT_EQ(result.out.substr(0, result.out.find('\n') + 1),
            "soubor     bodu  centroidu  netrasovanych  ostruvku    cas (s)\n");
  // Each close pair becomes its mean with count 2: (0, 0) and (0.5, 0) give (0.25, 0), and (10, 0)
  // and (10.5, 0.5) give (10.25, 0.25). The lone points stay as they are with count 1. The point
  // (3, 40) is last in the source but second here, so the target does not keep the order of the
  // input.
  EXPECT_EQ(readFile(scratch.file("out/field.txt")),
            "x y count chain\n0.25 0 2 0\n3 40 1 1\n10.25 0.25 2 2\n30 5 1 3\n");
}

TEST_F(TraceBatch, AFailingFileLeavesTheOthersWrittenAndNothingOfItsOwn) {
  writeFile(scratch.file("good.txt"), "x y\n0 0\n1 1\n");
  writeFile(scratch.file("bad.txt"), "x y\n0 0\nnot a point\n");
  writeFile(scratch.file("also.num"), encodePoints({{0, 0}, {2, 2}}));
  const ProgramResult result = run({"trace", "good.txt", "bad.txt", "missing.las", "also.num",
                                    "--to", "out", "--rd", "1", "--jobs", "2"});
  EXPECT_EQ(result.status, 1);
  // The set is compared whole, so a partial target or a leftover temporary file would fail the
  // test too.
  EXPECT_EQ(namesIn(scratch.file("out")), (std::set<std::string>{"also.num", "good.txt"}));
  EXPECT_NE(result.err.find("'bad.txt', radek 3"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("'missing.las'"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("orvidan-num: Chyba: trasovani selhalo u 2 z 4 souboru\n"),
            std::string::npos)
      << result.err;
  const auto rows = rowsOf(result.out);
  ASSERT_EQ(rows.size(), 4u);
  // A failed file still has its row, but with just the name and the word for the error, no figures
  // and no time.
  EXPECT_EQ(rows[1], (std::vector<std::string>{"bad.txt", "chyba"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"missing.las", "chyba"}));
  // The file after both failures was still traced, with its two points counted.
  EXPECT_EQ(rows[3][1], "2");
}

TEST_F(TraceBatch, ManySmallFilesInOneCommand) {
  std::vector<std::string> args = {"trace"};
  for (int f = 0; f < 300; ++f) {
    std::string name = std::to_string(f);
    // Gives names from "f0.num" to "f299.num", distinct so that no two files share a target.
    name.insert(0, 1, 'f').append(".num");
    // The first two points are 0.5 apart and merge, while the third lies beyond the radius of 1
    // and stays alone, so each file gives two centroids. Adding f to a double also avoids the
    // narrowing from int that braces forbid.
    writeFile(scratch.file(name), encodePoints({{0.0 + f, 0}, {0.5 + f, 0}, {3.0 + f, 1}}));
    args.push_back(name);
  }
  args.insert(args.end(), {"--to", "out", "--rd", "1"});
  const ProgramResult result = run(args);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(namesIn(scratch.file("out")).size(), 300u);
  const auto rows = rowsOf(result.out, true);
  ASSERT_EQ(rows.size(), 301u);
  // The totals are 300 times the figures of one file: 3 points, 2 centroids, none untraced and 1
  // in the last column.
  EXPECT_EQ(std::vector<std::string>(rows[300].begin(), rows[300].end() - 1),
            (std::vector<std::string>{"celkem", "900", "600", "0", "300"}));
}

TEST_F(TraceBatch, BatchesThatCannotBeginAreRefusedBeforeAnyTrace) {
  writeFile(scratch.file("a.txt"), "x y\n0 0\n");
  // A second a.txt in a subfolder has the same target name as the first, which the first case
  // needs for its clash.
  ASSERT_EQ(::mkdir(scratch.file("sub").c_str(), 0777), 0);
  writeFile(scratch.file("sub/a.txt"), "x y\n1 1\n");
  // An ordinary file stands where a folder is expected, both as the target itself and as a parent
  // in its path.
  writeFile(scratch.file("plain"), "");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Each case pairs a command with its complete error output. Mistakes in the use of options end
  // with the hint at --help, while clashes and problems with the folder do not. Some commands name
  // files that do not exist, such as b.txt, and still get the error about the arguments.
  const Case cases[] = {
      {{"trace", "a.txt", "sub/a.txt", "--to", "out", "--rd", "1"},
       "orvidan-num: Chyba: soubory 'a.txt' a 'sub/a.txt' by sly do tehoz cile 'out/a.txt'\n"},
      {{"trace", "a.txt", "--to", ".", "--rd", "1"},
       "orvidan-num: Chyba: vystup './a.txt' je tentyz soubor jako vstup 'a.txt'\n"},
      {{"trace", "a.txt", "--to", "plain", "--rd", "1"},
       "orvidan-num: Chyba: 'plain' neni slozka\n"},
      {{"trace", "a.txt", "--to", "plain/out", "--rd", "1"},
       "orvidan-num: Chyba: slozku 'plain/out' nelze vytvorit (cast cesty neni adresar)\n"},
      {{"trace", "a.txt", "-", "--to", "out", "--rd", "1"},
       "orvidan-num: Chyba: davka cte jen pojmenovane soubory, ne standardni vstup\n"
       "orvidan-num: Zkuste 'orvidan-num --help'.\n"},
      {{"trace", "a.txt", "--to", "out", "--rd", "1", "--untraced", "u.txt"},
       "orvidan-num: Chyba: volba --untraced nejde spolu s --to\n"
       "orvidan-num: Zkuste 'orvidan-num --help'.\n"},
      {{"trace", "a.txt", "b.txt", "--rd", "1", "--as", "num"},
       "orvidan-num: Chyba: volby --as a --jobs patri k prikazu trace jen spolu s --to\n"
       "orvidan-num: Zkuste 'orvidan-num --help'.\n"},
      {{"trace", "a.txt", "b.txt", "c.txt", "--rd", "1"},
       "orvidan-num: Chyba: prilis mnoho souboru pro prikaz trace\n"
       "orvidan-num: Zkuste 'orvidan-num --help'.\n"},
      {{"trace", "--to", "out", "--rd", "1"},
       "orvidan-num: Chyba: prikaz trace potrebuje vic souboru\n"
       "orvidan-num: Zkuste 'orvidan-num --help'.\n"},
      {{"trace", "a.txt", "--to", "out", "--rd", "1", "--jobs", "0"},
       "orvidan-num: Chyba: volba --jobs: ocekavano cele cislo od 1, nalezeno '0'\n"
       "orvidan-num: Zkuste 'orvidan-num --help'.\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.status, 1) << c.args[1];
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(result.out, "");
    // Nothing may be created before the refusal, not even the folder. The cases share one scratch
    // folder, so a folder left by one would also fail those after it.
    EXPECT_FALSE(fileExists(scratch.file("out")));
  }
  // The case with --to . aims at the input itself, which must have kept its content.
  EXPECT_EQ(readFile(scratch.file("a.txt")), "x y\n0 0\n");
}

#if ORVIDAN_HAVE_GDAL
TEST_F(TraceBatch, GeoPackageTargetsGetTheirChains) {
  const std::vector<std::string> sources = writeSources();
  // The extension is given with a leading dot here, without one in the tests above, and both forms
  // must work.
  const ProgramResult batch =
      run({"trace", sources[0], sources[2], "--to", "out", "--as", ".gpkg", "--rd", "0.3"});
  ASSERT_EQ(batch.status, 0) << batch.err;
  // The single target is also called swath, because the layers looked up below carry that name in
  // both files.
  ASSERT_EQ(run({"trace", sources[2], "swath.gpkg", "--rd", "0.3"}).status, 0);
  for (const char* layer : {"swath", "swath_chains"}) {
    // The layers are compared as ogrinfo prints them and not by bytes, since a GeoPackage also
    // stores the time of its last change.
    const auto dump = [&](const std::string& file) {
      return orvidan::testing::runProgram("ogrinfo", {"-ro", "-al", "-q", file, layer},
                                          scratch.path())
          .out;
    };
    EXPECT_EQ(dump("out/swath.gpkg"), dump("swath.gpkg")) << layer;
    // Two empty dumps would be equal, so this makes sure that ogrinfo ran and found the layer.
    EXPECT_GT(dump("swath.gpkg").size(), 100u);
  }
}
#endif

}  // namespace
}  // namespace orvidan::num

// Whole-program tests of a command's results as one whole: every target of
// a command (the point file, its sidecar, --untraced, a GIS file and its
// companions) is prepared before any is put in place, so a failure leaves
// every old target as it was; two results that are one file, or a result
// that is an input, are refused before anything is read; GIS targets keep
// the rules of point files (mode, owner, write protection, links) and hold
// only points they can. Standard error, exit status and folders are
// compared byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::fileExists;
using orvidan::testing::folderState;
using orvidan::testing::namesIn;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::writeFile;

const std::string kError = "orvidan-num: Chyba: ";

// The words that run orvidan-num with `args` under a file-size limit of 50
// or 100 KiB (the shell's blocks), past which a write fails.
std::vector<std::string> underSizeLimit(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"-c", "ulimit -f 100 && exec \"$0\" \"$@\"",
                                    ORVIDAN_NUM_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

class NumResults : public NumRunTest {
 protected:
  void SetUp() override {
    writeFile(scratch.file("src.num"), encodePoints({{0, 0}, {1, 1}, {0.01, 0}, {5, 5}}));
  }

  // The points of a trace's result `path` as text; the layer of the
  // centroids, named as `layer`, for a GeoPackage, which holds the chains too.
  std::string pointsOf(const std::string& path, const std::string& layer) {
    if (path.find(".gpkg") == std::string::npos) return run({"export", path}).out;
    const ProgramResult imported = run({"import", path, "back.num", "--layer", layer});
    EXPECT_EQ(imported.status, 0) << imported.err;
    const std::string text = run({"export", "back.num"}).out;
    std::filesystem::remove(scratch.file("back.num"));
    return text;
  }
};

// With a sidecar that cannot be written, neither the point file nor the old
// sidecar changes: the points wait for their system.
TEST_F(NumResults, ASidecarThatCannotBeWrittenLeavesThePointFileAsItWas) {
  const std::string wide = "PROJCS[\"" + std::string(200000, 'n') + "\"]";
  writeFile(scratch.file("wide.prj"), wide);
  writeFile(scratch.file("src.num.prj"), wide);
  writeFile(scratch.file("pts.txt"), "1 2\n");
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"import", "pts.txt", "t.num", "--crs", "@wide.prj"},
                                             {"trace", "src.num", "t.num", "--rd", "1"}}) {
    writeFile(scratch.file("t.num"), "old");
    writeFile(scratch.file("t.num.prj"), "EPSG:4326\n");
    const auto before = folderState(scratch.path());
    const ProgramResult result = runProgram("/bin/sh", underSizeLimit(args), scratch.path());
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_EQ(result.err.substr(result.err.find(kError)),
              kError + "nelze zapsat soubor 't.num.prj' (prekrocena mez velikosti souboru)\n")
        << args[0];
    EXPECT_EQ(folderState(scratch.path()), before) << args[0];
  }
}

// Two results that are one file, by any name or link, or a result that is
// an input, are refused before anything is read or written.
TEST_F(NumResults, ResultsThatAreOneFileAreRefusedBeforeAnythingIsRead) {
  writeFile(scratch.file("out.num"), "old");
  std::filesystem::create_hard_link(scratch.file("out.num"), scratch.file("hard.num"));
  std::filesystem::create_symlink("out.num", scratch.file("soft.num"));
  std::filesystem::create_symlink("new.num", scratch.file("dangling.num"));
  writeFile(scratch.file("P.num.prj"), "1 2\n3 4\n");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<std::string> trace = {"trace", "src.num", "--rd", "1"};
  const auto traced = [&](std::vector<std::string> more) {
    std::vector<std::string> args = trace;
    args.insert(args.begin() + 2, more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {traced({"new.num", "--untraced", "new.num"}),
       "vystupy 'new.num' a 'new.num' jsou tentyz soubor"},
      {traced({"new.num", "--untraced", "./new.num"}),
       "vystupy 'new.num' a './new.num' jsou tentyz soubor"},
      {traced({"out.num", "--untraced", "hard.num"}),
       "vystupy 'out.num' a 'hard.num' jsou tentyz soubor"},
      {traced({"soft.num", "--untraced", "out.num"}),
       "vystupy 'soft.num' a 'out.num' jsou tentyz soubor"},
      {traced({"dangling.num", "--untraced", "new.num"}),
       "vystupy 'dangling.num' a 'new.num' jsou tentyz soubor"},
      {traced({"out.gpkg", "--untraced", "out.gpkg"}),
       "vystupy 'out.gpkg' a 'out.gpkg' jsou tentyz soubor"},
      {traced({"new.num", "--untraced", "new.num.prj"}),
       "vystupy 'new.num.prj' a 'new.num.prj' jsou tentyz soubor"},
      {traced({"new.shp", "--untraced", "new.dbf"}),
       "vystupy 'new.dbf' a 'new.dbf' jsou tentyz soubor"},
      {traced({"src.num.prj"}), "vystup 'src.num.prj' je tentyz soubor jako vstup 'src.num.prj'"},
      {{"import", "P.num.prj", "P.num"},
       "vystup 'P.num.prj' je tentyz soubor jako vstup 'P.num.prj'"},
  };
  writeFile(scratch.file("src.num.prj"), "EPSG:4326\n");
  const auto before = folderState(scratch.path());
  for (const Case& c : cases) {
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.status, 1) << c.error;
    EXPECT_EQ(result.err, kError + c.error + "\n");
    EXPECT_EQ(folderState(scratch.path()), before) << c.error;
  }
}

// A result that fails once the others are written, a GIS one or a point
// file's sidecar, leaves every other target as it was.
TEST_F(NumResults, AResultThatFailsLeavesTheOtherTargetsAsTheyWere) {
  if (!ORVIDAN_HAVE_GDAL) GTEST_SKIP() << "a build without GDAL";
  writeFile(scratch.file("src.num.prj"), "EPSG:4326\n");
  writeFile(scratch.file("t.num"), "old");
  writeFile(scratch.file("t.gpkg"), "old");
  std::filesystem::create_directory(scratch.file("u.geojson"));
  std::filesystem::create_directory(scratch.file("u.num.prj"));
  struct Case {
    const char* target;
    const char* untraced;
    std::string error;
  };
  const Case cases[] = {
      {"t.num", "missing/u.gpkg",
       "soubor 'missing/u.gpkg' nelze zapsat: soubor nebo adresar neexistuje"},
      {"t.num", "u.geojson", "soubor 'u.geojson' nelze zapsat: je to adresar"},
      {"t.gpkg", "u.num", "nelze vytvorit soubor 'u.num.prj' (je to adresar)"},
  };
  const auto before = folderState(scratch.path());
  for (const Case& c : cases) {
    const ProgramResult result =
        run({"trace", "src.num", c.target, "--rd", ".05", "--untraced", c.untraced});
    EXPECT_EQ(result.status, 1) << c.untraced;
    EXPECT_EQ(result.err, kError + c.error + "\n") << c.untraced;
    EXPECT_EQ(folderState(scratch.path()), before) << c.untraced;
  }
}

// A GIS target is replaced, written through a link, or refused as a point
// file is: the mode and owner of the file it replaces stay, a link stays a
// link to the new file, and a file the user may not write is not replaced.
// The owner and the refusal need a run as root (the refusal as "nobody").
TEST_F(NumResults, GisTargetsFollowTheRulesOfPointFiles) {
  const bool root = ::geteuid() == 0;
  const ::mode_t savedMask = ::umask(022);
  ASSERT_EQ(run({"trace", "src.num", "reference.num", "--rd", "1"}).status, 0);
  const std::string expected = run({"export", "reference.num"}).out;
  std::vector<std::string> targets = {"t.num", "t.txt"};
  if (ORVIDAN_HAVE_GDAL) targets.insert(targets.end(), {"t.gpkg", "t.shp", "t.geojson", "t.fgb"});
  for (const std::string& target : targets) {
    const bool gis =
        target.find(".num") == std::string::npos && target.find(".txt") == std::string::npos;
    const std::string stem = target.substr(0, target.find('.'));
    // Replaced: mode 0600 and, as root, the owner "nobody" stay, also for
    // the companions a shapefile gains.
    writeFile(scratch.file(target), "old");
    ASSERT_EQ(::chmod(scratch.file(target).c_str(), 0600), 0);
    if (root) {
      ASSERT_EQ(::chown(scratch.file(target).c_str(), 65534, 65534), 0);
    }
    ProgramResult result = run({"trace", "src.num", target, "--rd", "1"});
    ASSERT_EQ(result.status, 0) << target << ": " << result.err;
    EXPECT_EQ(pointsOf(target, stem), expected) << target;
    for (const std::string& name : namesIn(scratch.path())) {
      if (name.rfind(stem + ".", 0) != 0) continue;
      struct stat status {};
      ASSERT_EQ(::stat(scratch.file(name).c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
      if (root) {
        EXPECT_EQ(status.st_uid, 65534u) << name;
      }
    }
    // Through a link: the link stays, the file it names is the result.
    std::filesystem::create_directory(scratch.file("real"));
    writeFile(scratch.file("real/" + target), "old");
    std::filesystem::create_symlink("real/" + target, scratch.file("link-" + target));
    result = run({"trace", "src.num", "link-" + target, "--rd", "1"});
    ASSERT_EQ(result.status, 0) << target << ": " << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.file("link-" + target))) << target;
    EXPECT_EQ(pointsOf("real/" + target, "link-" + stem), expected) << target;
    if (target == "t.shp") {
      EXPECT_TRUE(fileExists(scratch.file("real/t.dbf")));
    }
    std::filesystem::remove_all(scratch.file("real"));
    std::filesystem::remove(scratch.file("link-" + target));
    // Write-protected: a file of root's that "nobody" may only read, in a
    // folder "nobody" may write, stays as it was.
    if (root && fileExists("/usr/bin/setpriv")) {
      const std::string folder = scratch.file("shared");
      std::filesystem::create_directory(folder);
      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
      ASSERT_EQ(::chmod(scratch.file("src.num").c_str(), 0644), 0);
      writeFile(folder + "/" + target, "old");
      ASSERT_EQ(::chmod((folder + "/" + target).c_str(), 0444), 0);
      const auto before = folderState(folder);
      result =
          runProgram("/usr/bin/setpriv",
                     {"--reuid=65534", "--regid=65534", "--clear-groups", "--", ORVIDAN_NUM_PROGRAM,
                      "trace", "src.num", "shared/" + target, "--rd", "1"},
                     scratch.path());
      EXPECT_EQ(result.status, 1) << target;
      EXPECT_EQ(result.err,
                kError +
                    (gis ? "soubor 'shared/" + target + "' nelze zapsat: pristup odepren"
                         : "nelze vytvorit soubor 'shared/" + target + "' (pristup odepren)") +
                    "\n")
          << target;
      EXPECT_EQ(folderState(folder), before) << target;
      std::filesystem::remove_all(folder);
    }
  }
  ::umask(savedMask);
}

// Points a GIS format cannot hold (X or Y NaN or infinite, an infinite
// height) are refused, and nothing is written, rather than written as no
// point at all; a NaN height is a point without one.
TEST_F(NumResults, PointsThatAGisFormatCannotHoldAreRefused) {
  if (!ORVIDAN_HAVE_GDAL) GTEST_SKIP() << "a build without GDAL";
  const double nan = std::nan("");
  const double inf = HUGE_VAL;
  writeFile(scratch.file("nf.num"),
            encodePoints({{0, 0}, {nan, 1}, {inf, 2}, {3, -inf}, {4, 4}, {5, 5}}));
  writeFile(scratch.file("heights.txt"), "x y z\n1 1 nan\n2 2 3\n3 3 -inf\n");
  const auto before = folderState(scratch.path());
  for (const char* target : {"out.geojson", "out.fgb", "out.gpkg", "out.shp"}) {
    for (const auto& [source, refused] : {std::pair{"nf.num", "3 body maji"},
                                          std::pair{"heights.txt", "1 bod ma"}}) {
      const ProgramResult result = run({"export", source, target});
      EXPECT_EQ(result.status, 1) << target;
      EXPECT_EQ(result.err, kError + "soubor '" + target + "': " + refused +
                                " X nebo Y NaN ci nekonecne nebo Z nekonecne, jake format GIS "
                                "neuchova (prvni je bod c. " +
                                (source == std::string("nf.num") ? "2" : "3") +
                                "); nic se nezapisuje\n");
      EXPECT_EQ(folderState(scratch.path()), before) << target;
    }
  }
}

}  // namespace
}  // namespace orvidan::num

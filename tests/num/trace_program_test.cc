// Whole-program tests of orvidan-num trace: the records against orvidan's
// own output file, the other targets, the summary and its warning, and the
// failures that leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::namesIn;
using orvidan::testing::Point;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::writeFile;

class TraceProgram : public NumRunTest {
 protected:
  ProgramResult runOrvidan(const std::vector<std::string>& args) {
    return runProgram(ORVIDAN_PROGRAM, args, scratch.path());
  }
  static bool underMemcheck() { return orvidan::testing::runsUnderMemcheck(ORVIDAN_NUM_PROGRAM); }
};

// A 100 x 100 grid of spacing 1: at rd 1, cyd 1 the sweep runs along one row.
std::vector<Point> gridField() {
  std::vector<Point> grid;
  for (int i = 0; i < 100; ++i) {
    for (int j = 0; j < 100; ++j) grid.emplace_back(i, j);
  }
  return grid;
}

TEST_F(TraceProgram, RecordsAreOrvidansOutputFileBitForBit) {
  const std::string sample = ORVIDAN_SOURCE "/examples/sample.num";
  ASSERT_EQ(run({"trace", sample, "traced.num", "--rd", "0.5", "--cyd", "1"}).status, 0);
  EXPECT_TRUE(readFile(scratch.file("traced.num")) ==
              readFile(ORVIDAN_SOURCE "/examples/sample-traced.expected.num"));

  std::mt19937_64 random(1010);
  std::uniform_real_distribution<double> unit(-50.0, 50.0);
  std::vector<Point> field;
  for (int i = 0; i < 20000; ++i) field.emplace_back(unit(random), unit(random) / 3);
  writeFile(scratch.file("random.num"), encodePoints(field));
  for (const bool defaultCyd : {true, false}) {
    std::vector<std::string> ours = {"trace", "random.num", "ours.num", "--rd=0.7"};
    std::vector<std::string> theirs = {"-fic", "random.num", "-foc", "theirs.num", "-rd", "0.7"};
    if (!defaultCyd) {
      ours.insert(ours.end(), {"--cyd", "3"});
      theirs.insert(theirs.end(), {"-cyd", "3"});
    }
    ASSERT_EQ(run(ours).status, 0);
    ASSERT_EQ(runOrvidan(theirs).status, 0);
    EXPECT_TRUE(readFile(scratch.file("ours.num")) == readFile(scratch.file("theirs.num")))
        << "default cyd " << defaultCyd;
  }
}

TEST_F(TraceProgram, SummaryWarnsWhenMostOfTheFieldIsLeftUntraced) {
  writeFile(scratch.file("grid.num"), encodePoints(gridField()));
  const ProgramResult result = run({"trace", "grid.num", "traced.num", "--rd", "1", "--cyd", "1"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "orvidan-num: trasovani: rd 1, cyd 1\n"
            "orvidan-num: nacteno bodu: 10000\n"
            "orvidan-num: zapsano centroidu: 197\n"
            "orvidan-num: netrasovanych bodu: 9703 (97.0 %)\n"
            "orvidan-num: ostruvku: 0, retezcu: 1\n"
            "orvidan-num: Varovani: netrasovano zustalo 97.0 % bodu: pruchod konci, jakmile "
            "dosahne nejvetsiho X; vypise je volba --untraced SOUBOR prikazu trace, vsechny je "
            "protrasuje volba --whole-field\n");

  const ProgramResult whole = run({"trace", "grid.num", "whole.num", "--rd", "1", "--whole-field"});
  EXPECT_EQ(whole.status, 0);
  // Valgrind works out long double in double precision, which moves the
  // grid's centroids across ellipse boundaries: the figures hold natively.
  if (underMemcheck()) return;
  EXPECT_EQ(whole.err,
            "orvidan-num: trasovani: rd 1, cyd 0.2 (vychozi, jako u orvidan), cele pole "
            "(--whole-field)\n"
            "orvidan-num: nacteno bodu: 10000\n"
            "orvidan-num: zapsano centroidu: 1706\n"
            "orvidan-num: netrasovanych bodu: 0 (0.0 %)\n"
            "orvidan-num: ostruvku: 49, retezcu: 89\n");
  // Its records begin with the program's.
  ASSERT_EQ(runOrvidan({"-fic", "grid.num", "-foc", "program.num", "-rd", "1"}).status, 0);
  const std::string program = readFile(scratch.file("program.num"));
  EXPECT_TRUE(readFile(scratch.file("whole.num")).substr(0, program.size()) == program);
}

// One NaN X in the sixth line of a track: the sweep stops short there, and
// the summary and info name that point instead of blaming the largest X.
TEST_F(TraceProgram, ANanThatStopsTheSweepIsNamed) {
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text += (i == 5 ? std::string("nan") : std::to_string(i * 0.01)) + " " +
            std::to_string((i * 37 % 100) * 0.0001) + "\n";
  }
  writeFile(scratch.file("track.txt"), text);
  const ProgramResult traced = run({"trace", "track.txt", "t.num", "--rd", "0.02"});
  ASSERT_EQ(traced.status, 0) << traced.err;
  const std::string warning = traced.err.substr(traced.err.find("orvidan-num: Varovani"));
  EXPECT_EQ(warning.substr(0, warning.find(" netrasovano")),
            "orvidan-num: Varovani: pruchod skoncil predcasne u bodu c. 6 se souradnici NaN nebo "
            "nekonecnou (bodu s takovou souradnici: 1);")
      << traced.err;
  EXPECT_NE(warning.find("odstrante ho, nebo trasujte volbou --whole-field\n"), std::string::npos);
  const ProgramResult info = run({"info", "track.txt"});
  EXPECT_EQ(info.err, "orvidan-num: Varovani: bod c. 6 ma souradnici NaN nebo nekonecnou (bodu s "
                      "takovou souradnici: 1); pruchod orvidan i trace na nem skonci predcasne; "
                      "odstrante ho, nebo trasujte volbou --whole-field\n");
  const ProgramResult withRd = run({"info", "track.txt", "--rd", "0.02"});
  EXPECT_NE(withRd.err.find("pruchod skoncil predcasne u bodu c. 6"), std::string::npos);
  // The whole field goes past it, and nothing is blamed.
  const ProgramResult whole = run({"trace", "track.txt", "w.num", "--rd", "0.02", "--whole-field"});
  EXPECT_EQ(whole.err.find("pruchod skoncil predcasne"), std::string::npos) << whole.err;
  EXPECT_NE(whole.err.find("netrasovanych bodu: 1 (0.1 %)"), std::string::npos) << whole.err;
}

// rd in other units than the field's: a warning with the field's median
// spacing, and for a geographic system that rd is in degrees; a LAS result
// of lon/lat gets the scale 1e-7, not 0.001 (steps of 70 to 110 m).
TEST_F(TraceProgram, UnitsThatDoNotFitTheFieldAreSaidAndLasKeepsDegrees) {
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text += std::to_string(12.0 + i * 0.0031) + " " + std::to_string(50.0 + (i % 13) * 0.0007) +
            "\n";
  }
  writeFile(scratch.file("ll.txt"), text);
  ASSERT_EQ(run({"import", "ll.txt", "ll.num", "--crs", "EPSG:4326"}).status, 0);
  const ProgramResult metres = run({"trace", "ll.num", "t.num", "--rd", "500"});
  ASSERT_EQ(metres.status, 0) << metres.err;
  EXPECT_NE(metres.err.find("orvidan-num: Varovani: z 2000 bodu vznikl jen 1 centroid: rd 500 je "
                            "mozna v jinych jednotkach nez souradnice pole; median vzdalenosti k "
                            "nejblizsimu sousedovi v poli je 0.00318; souradnicovy system je "
                            "zemepisny, rd je tedy ve stupnich\n"),
            std::string::npos)
      << metres.err;
  const ProgramResult info = run({"info", "ll.num", "--rd", "500"});
  EXPECT_NE(info.err.find("vznikl jen 1 centroid"), std::string::npos) << info.err;
  const ProgramResult thin = run({"trace", "ll.num", "t.num", "--rd", "0.00001"});
  EXPECT_NE(thin.err.find("orvidan-num: Varovani: centroid shrnuje v prumeru jen 1.00 bodu: rd "
                          "1e-05 je mozna"),
            std::string::npos)
      << thin.err;
  const ProgramResult fitting = run({"trace", "ll.num", "t.num", "--rd", "0.01"});
  EXPECT_EQ(fitting.err.find("Varovani"), std::string::npos) << fitting.err;
  // The LAS result holds the centroids to within 5e-8 degrees (about 5 mm).
  ASSERT_EQ(run({"trace", "ll.num", "t.txt", "--rd", "0.01"}).status, 0);
  const ProgramResult las = run({"trace", "ll.num", "t.las", "--rd", "0.01"});
  ASSERT_EQ(las.status, 0) << las.err;
  // Centroids of six-decimal degrees lie on the grid of 1e-7: none rounded.
  EXPECT_EQ(las.err.find("zaokrouhl"), std::string::npos) << las.err;
  // A batch's LAS result gets the same scale.
  ASSERT_EQ(run({"trace", "ll.num", "--to", "batch", "--as", "las", "--rd", "0.01"}).status, 0);
  EXPECT_EQ(readFile(scratch.file("batch/ll.las")), readFile(scratch.file("t.las")));
  ASSERT_EQ(run({"trace", "t.las", "back.txt", "--rd", "0"}).status, 0);
  auto pointsOf = [](const std::string& table) {
    std::vector<std::pair<double, double>> points;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      double x = 0;
      double y = 0;
      words >> x >> y;
      points.emplace_back(x, y);
    }
    std::sort(points.begin(), points.end());
    return points;
  };
  const auto want = pointsOf(readFile(scratch.file("t.txt")));
  const auto got = pointsOf(readFile(scratch.file("back.txt")));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 5.1e-8);
    EXPECT_NEAR(got[i].second, want[i].second, 5.1e-8);
  }
}

TEST_F(TraceProgram, TextTargetsCarryCountsChainsAndTheUntracedPoints) {
  // Two pairs and two lone points, each a chain of its own.
  writeFile(scratch.file("field.txt"), "x y\n0 0\n0.5 0\n10 0\n10.5 0.5\n30 5\n3 40\n");
  const ProgramResult result = run(
      {"trace", "field.txt", "traced.csv", "--rd", "1", "--cyd", "1", "--untraced", "left.txt"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(scratch.file("traced.csv")),
            "x,y,count,chain\n"
            "0.25,0,2,0\n"
            "3,40,1,1\n"
            "10.25,0.25,2,2\n"
            "30,5,1,3\n");
  EXPECT_EQ(readFile(scratch.file("left.txt")), "x y\n");
  EXPECT_NE(result.err.find("netrasovanych bodu: 0 (0.0 %)"), std::string::npos);

  const ProgramResult piped = run({"trace", "field.txt", "-", "--rd", "1", "--cyd", "1"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out.substr(0, 21), "x y count chain\n0.25 ");
}

TEST_F(TraceProgram, CentroidsCarryTheMeansOfMeasuresAndTheCommonestCodes) {
  // A value left empty is no value: the mean is over the points that have one.
  // Heights and intensity are measures; a column of whole numbers (id) is a
  // code, carried as the value most points share, ties to the smallest.
  writeFile(scratch.file("survey.csv"),
            "id,x,y,z,intensity\n1,0,0,10,5\n2,0.5,0,12,\n3,10,0,20,7\n4,10.5,0.5,22,9\n"
            "5,10.2,40,1,1\n");
  const ProgramResult result = run(
      {"trace", "survey.csv", "traced.csv", "--rd", "1", "--cyd", "1", "--untraced", "left.csv"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(scratch.file("traced.csv")),
            "x,y,count,chain,z,id,intensity\n"
            "0.25,0,2,0,11,1,5\n"
            "10.25,0.25,2,1,21,3,8\n");
  EXPECT_EQ(readFile(scratch.file("left.csv")), "x,y,z,id,intensity\n10.2,40,1,5,1\n");
}

// The columns of `csv` named `names`, one row of them a line.
std::vector<std::vector<std::string>> columnsOf(const std::string& csv,
                                                const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(csv);
  std::vector<std::string> header;
  std::vector<std::size_t> wanted;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    if (header.empty()) {
      header = fields;
      for (const std::string& name : names) {
        wanted.push_back(static_cast<std::size_t>(
            std::find(header.begin(), header.end(), name) - header.begin()));
      }
      continue;
    }
    std::vector<std::string>& row = rows.emplace_back();
    for (const std::size_t w : wanted) row.push_back(w < fields.size() ? fields[w] : "?");
  }
  return rows;
}

// LAS classes and return numbers are codes: a centroid carries the value most
// of its points share (ties to the smallest), never a mean such as 4.67; the
// measures (height, intensity) stay means. A GIS target holds them as
// integer fields.
TEST_F(TraceProgram, CodesAreCarriedAsTheCommonestValueNeverAsAMean) {
  writeFile(scratch.file("f.csv"),
            "x,y,z,intensity,classification,return_number\n0,0,1,10,2,1\n0.1,0,2,20,6,2\n"
            "0.2,0,3,30,6,2\n10,0,4,40,6,3\n10.1,0,5,50,2,1\n");
  ASSERT_EQ(run({"export", "f.csv", "f.las"}).status, 0);
  for (const char* source : {"f.las", "f.csv"}) {
    const ProgramResult traced = run({"trace", source, "t.csv", "--rd", "0.5"});
    ASSERT_EQ(traced.status, 0) << traced.err;
    EXPECT_EQ(columnsOf(readFile(scratch.file("t.csv")),
                        {"count", "z", "intensity", "classification", "return_number"}),
              (std::vector<std::vector<std::string>>{{"3", "2", "20", "6", "2"},
                                                     {"2", "4.5", "45", "2", "1"}}))
        << source;
  }
  if (!ORVIDAN_HAVE_GDAL) return;
  ASSERT_EQ(run({"trace", "f.las", "t.gpkg", "--rd", "0.5"}).status, 0);
  const ProgramResult fields = runProgram("ogrinfo", {"-ro", "-so", "t.gpkg", "t"}, scratch.path());
  EXPECT_NE(fields.out.find("\nclassification: Integer ("), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("\nintensity: Real ("), std::string::npos) << fields.out;
}

TEST_F(TraceProgram, ColumnsAreChosenAsImportChoosesThem) {
  // --x and --y choose the columns by name or number, whatever the header;
  // the height column comes as "z", as import names it.
  writeFile(scratch.file("field.txt"), "north east h\n0 0 1\n0 0.5 3\n");
  const ProgramResult byName =
      run({"trace", "field.txt", "-", "--rd", "1", "--cyd", "1", "--x", "north", "--y=east"});
  ASSERT_EQ(byName.status, 0) << byName.err;
  EXPECT_EQ(byName.out, "x y count chain z\n0 0.25 2 0 2\n");
  const ProgramResult found = run({"trace", "field.txt", "-", "--rd", "1", "--cyd", "1"});
  EXPECT_EQ(found.out, "x y count chain z\n0.25 0 2 0 2\n");
  writeFile(scratch.file("grid.num"), encodePoints(gridField()));
  const ProgramResult refused = run({"trace", "grid.num", "t.num", "--rd", "1", "--x", "2"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "orvidan-num: Chyba: volby --x a --y plati jen pro text, 'grid.num' neni text\n");
}

TEST_F(TraceProgram, TheCoordinateSystemTravelsInTheSidecar) {
  writeFile(scratch.file("grid.num"), encodePoints(gridField()));
  writeFile(scratch.file("grid.num.prj"), "EPSG:5514\n");
  writeFile(scratch.file("traced.num.prj"), "EPSG:4326\n");
  ASSERT_EQ(run({"trace", "grid.num", "traced.num", "--rd", "1", "--untraced", "left.num"}).status,
            0);
  // The code becomes WKT where the build has GDAL, as import stores it.
  const std::string stored =
      ORVIDAN_HAVE_GDAL ? "PROJCS[\"S-JTSK / Krovak East North\"" : "EPSG:5514\n";
  EXPECT_EQ(readFile(scratch.file("traced.num.prj")).rfind(stored, 0), 0u);
  EXPECT_EQ(readFile(scratch.file("left.num.prj")).rfind(stored, 0), 0u);
  if (ORVIDAN_HAVE_GDAL) {
    // A LAS source's code reaches a LAS 1.4 target, which keeps only WKT.
    const std::string survey = std::string(ORVIDAN_SOURCE) + "/examples/survey.las";
    const ProgramResult las = run({"trace", survey, "traced.las", "--rd", "5", "--cyd", "1"});
    ASSERT_EQ(las.status, 0) << las.err;
    EXPECT_EQ(las.err.find("Varovani"), std::string::npos) << las.err;
    ASSERT_EQ(run({"import", "traced.las", "back.num"}).status, 0);
    EXPECT_EQ(readFile(scratch.file("back.num.prj")).rfind("PROJCS[\"WGS 84 / UTM zone 33N\"", 0),
              0u);
  }
  // A source without a system leaves none behind from an earlier result.
  writeFile(scratch.file("plain.num"), encodePoints(gridField()));
  const ProgramResult plain = run({"trace", "plain.num", "traced.num", "--rd", "1"});
  ASSERT_EQ(plain.status, 0);
  EXPECT_NE(plain.err.find("odstranen soubor 'traced.num.prj' s drivejsim souradnicovym systemem"),
            std::string::npos);
  EXPECT_FALSE(orvidan::testing::fileExists(scratch.file("traced.num.prj")));
}

// The words of each line of a text target.
std::vector<std::vector<std::string>> wordsOf(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    lines.emplace_back();
    for (std::string word; words >> word;) lines.back().push_back(word);
  }
  return lines;
}

// A LAS target keeps the attributes: the centroids' count and chain (as extra
// bytes, read back under their names) and the untraced points' own fields,
// as the text targets of the same trace have them. Read back by a trace at
// rd 0, where each point is a centroid of its own and keeps its values.
TEST_F(TraceProgram, LasTargetsKeepTheAttributes) {
  const std::string survey = std::string(ORVIDAN_SOURCE) + "/examples/survey.las";
  for (const char* kind : {"las", "txt"}) {
    const std::string traced = std::string("traced.") + kind;
    const std::string left = std::string("left.") + kind;
    ASSERT_EQ(run({"trace", survey, traced, "--rd", "5", "--cyd", "1", "--untraced", left}).status,
              0);
  }
  ASSERT_EQ(run({"trace", "traced.las", "back.txt", "--rd", "0"}).status, 0);
  ASSERT_EQ(run({"trace", "left.las", "leftback.txt", "--rd", "0"}).status, 0);
  const auto centroids = wordsOf(readFile(scratch.file("traced.txt")));
  const auto back = wordsOf(readFile(scratch.file("back.txt")));
  ASSERT_EQ(back.size(), centroids.size());
  EXPECT_EQ(back[0],
            (std::vector<std::string>{"x", "y", "count", "chain", "z", "intensity",
                                      "return_number", "classification", "gps_time",
                                      "number_of_returns", "scan_direction", "edge_of_flight_line",
                                      "synthetic", "key_point", "withheld", "overlap",
                                      "scanner_channel", "user_data", "point_source_id",
                                      "mean_count", "mean_chain"}));
  // The sweep at rd 0 takes the points in its own order: the values are
  // compared as sorted lists.
  std::vector<std::vector<std::string>> written, read;
  for (std::size_t i = 1; i < back.size(); ++i) {
    ASSERT_EQ(back[i].size(), 21u) << i;
    written.push_back({centroids[i][2], centroids[i][3]});  // count, chain
    read.push_back({back[i][19], back[i][20]});
  }
  const auto untraced = wordsOf(readFile(scratch.file("left.txt")));
  const auto leftBack = wordsOf(readFile(scratch.file("leftback.txt")));
  ASSERT_EQ(leftBack.size(), untraced.size());
  ASSERT_GT(untraced.size(), 1u);
  for (std::size_t i = 1; i < untraced.size(); ++i) {
    ASSERT_EQ(leftBack[i].size(), 19u) << i;
    // intensity, return_number, classification, gps_time and the other codes
    // and flags, whole in the source; the source's format 1 has no overlap
    // and scanner channel (columns 15 and 16 read back from LAS 1.4)
    written.emplace_back(untraced[i].begin() + 3, untraced[i].end());
    std::vector<std::string> values(leftBack[i].begin() + 5, leftBack[i].begin() + 15);
    values.insert(values.end(), leftBack[i].begin() + 17, leftBack[i].end());
    read.push_back(values);
  }
  std::sort(written.begin(), written.end());
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, written);
}

TEST_F(TraceProgram, UntracedPointsAreListed) {
  writeFile(scratch.file("grid.num"), encodePoints(gridField()));
  ASSERT_EQ(run({"trace", "grid.num", "traced.num", "--rd", "1", "--cyd", "1", "--untraced",
                 "left.num"})
                .status,
            0);
  EXPECT_EQ(readFile(scratch.file("left.num")).size(), 9703u * 16);
  EXPECT_EQ(readFile(scratch.file("traced.num")).size(), 197u * 16);
}

TEST_F(TraceProgram, FailuresLeaveNothingBehind) {
  writeFile(scratch.file("grid.num"), encodePoints(gridField()));
  const std::set<std::string> before = namesIn(scratch.path());
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"trace", "missing.num", "t.num", "--rd", "1"},
       "orvidan-num: Chyba: nelze otevrit soubor 'missing.num' (soubor nebo adresar neexistuje)\n"},
      {{"trace", "grid.num", "t.num", "--rd", "1", "--untraced", "no/such/left.num"},
       "orvidan-num: Chyba: nelze vytvorit soubor 'no/such/left.num' (soubor nebo adresar "
       "neexistuje)\n"},
      {{"trace", "grid.num", "-", "--rd", "1", "--untraced", "-"},
       "orvidan-num: Chyba: na standardni vystup muze jit jen jeden z vysledku\n"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(namesIn(scratch.path()), before);
  }
}

TEST_F(TraceProgram, InfoTracesInMemoryAndReportsWhatATraceWouldGive) {
  writeFile(scratch.file("grid.num"), encodePoints(gridField()));
  const ProgramResult result = run({"info", "grid.num", "--rd", "1", "--cyd", "1"});
  EXPECT_EQ(result.status, 0);
  const std::string expectedEnd =
      "Trasovani: rd 1, cyd 1\n"
      "Centroidu: 197\n"
      "Netrasovanych bodu: 9703 (97.0 %)\n"
      "Ostruvku: 0\n"
      "Retezcu: 1\n"
      "Prumerne bodu na centroid: 1.51\n";
  ASSERT_GE(result.out.size(), expectedEnd.size());
  EXPECT_EQ(result.out.substr(result.out.size() - expectedEnd.size()), expectedEnd);
  EXPECT_EQ(result.err.rfind("orvidan-num: Varovani: netrasovano zustalo 97.0 % bodu", 0), 0u);
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"grid.num"});

  const ProgramResult whole = run({"info", "grid.num", "--rd", "1", "--whole-field"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.err, "");
  if (underMemcheck()) return;  // as in SummaryWarnsWhenMostOfTheFieldIsLeftUntraced
  EXPECT_NE(whole.out.find("Netrasovanych bodu: 0 (0.0 %)\nOstruvku: 49\nRetezcu: 89\n"),
            std::string::npos);
}

TEST_F(TraceProgram, PlotTracesInMemoryAndDrawsWhatItDid) {
  writeFile(scratch.file("grid.num"), encodePoints(gridField()));
  const ProgramResult result =
      run({"plot", "grid.num", "--rd", "1", "--cyd", "1", "-o", "grid.svg", "--window", "0,0,20,20"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err.rfind("orvidan-num: trasovani: rd 1, cyd 1\n", 0), 0u);
  const std::string svg = readFile(scratch.file("grid.svg"));
  EXPECT_NE(svg.find("class=\"chain\""), std::string::npos);
  EXPECT_NE(svg.find(">netrasovane body: 9703 (97.0 %)</text>"), std::string::npos);

  writeFile(scratch.file("traced.num"), encodePoints({{1, 1}}));
  const ProgramResult both = run({"plot", "grid.num", "traced.num", "--rd", "1", "-o", "b.svg"});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.err,
            "orvidan-num: Chyba: prikaz plot kresli bud pole se STOPOU, nebo pole trasovane "
            "volbou --rd\n");
  EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"grid.num", "grid.svg", "traced.num"}));
}

TEST_F(TraceProgram, ReadmePicturesAreWhatTheirCommandsDraw) {
  for (const std::string name : {"track", "area"}) {
    const ProgramResult result = run({"plot", ORVIDAN_SOURCE "/examples/" + name + ".txt", "--rd",
                                      "1", "--cyd", "1", "-o", "trace-" + name + ".svg"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readFile(scratch.file("trace-" + name + ".svg")) ==
                readFile(ORVIDAN_SOURCE "/docs/trace-" + name + ".svg"))
        << name << ": run the README's command again";
  }
}

TEST_F(TraceProgram, CommandLineMistakesAreNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"trace", "a.num", "b.num"}, "orvidan-num: Chyba: prikaz trace potrebuje polomer: --rd R"},
      {{"trace", "a.num", "b.num", "--rd", "-1"},
       "orvidan-num: Chyba: volba --rd: '-1' neni nezaporne konecne cislo"},
      {{"trace", "a.num", "b.num", "--rd", "inf"},
       "orvidan-num: Chyba: volba --rd: 'inf' neni nezaporne konecne cislo"},
      {{"trace", "a.num", "--rd", "1"}, "orvidan-num: Chyba: prikaz trace potrebuje vic souboru"},
      {{"info", "a.num", "--untraced", "c.num"},
       "orvidan-num: Chyba: volba '--untraced' patri jen k prikazu trace"},
      {{"trace", "a.num", "b.num", "--rd", "1", "--window", "0,0,1,1"},
       "orvidan-num: Chyba: volba '--window' patri jen k prikazu plot"},
      {{"import", "a.txt", "b.num", "--whole-field"},
       "orvidan-num: Chyba: volba '--whole-field' patri jen k prikazum trace, info a plot"},
      {{"info", "a.num", "--whole-field"},
       "orvidan-num: Chyba: volba --whole-field patri k prikazu info jen spolu s --rd"},
      {{"plot", "a.num", "-o", "a.svg", "--window", "0,0,1,1"},
       "orvidan-num: Chyba: volba --window patri k prikazu plot jen spolu s --rd"},
      {{"plot", "a.num", "-o", "a.svg", "--rd", "1", "--window", "0,0,0,1"},
       "orvidan-num: Chyba: volba --window: ocekavano X0,Y0,X1,Y1 s X0 < X1 a Y0 < Y1, "
       "nalezeno '0,0,0,1'"},
      {{"plot", "a.num", "-o", "a.svg", "--rd", "1", "--window", "0,0,1"},
       "orvidan-num: Chyba: volba --window: ocekavano X0,Y0,X1,Y1 s X0 < X1 a Y0 < Y1, "
       "nalezeno '0,0,1'"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.error + "\norvidan-num: Zkuste 'orvidan-num --help'.\n");
  }
}

}  // namespace
}  // namespace orvidan::num

// Whole-program tests of what orvidan-num's GIS results hold, checked by
// GDAL's own programs: the layers of a trace's GeoPackage that every command
// reads back, the system of a field without one, and the chains layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::fileExists;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::writeFile;

const std::string kProgram = "orvidan-num: ";

// Three runs of close points between lone ones: the lone points are chains
// of one centroid.
const std::string kField = "0 0\n0.1 0\n0.2 0\n5 0\n10 0\n10.1 0\n10.2 0\n20 0\n30 0\n30.1 0\n";

class NumGisOutput : public NumRunTest {
 protected:
  void SetUp() override {
    if (!ORVIDAN_HAVE_GDAL) GTEST_SKIP() << "built without GDAL";
    writeFile(scratch.file("f.txt"), kField);
  }
  std::string ogrinfo(const std::vector<std::string>& args) {
    const ProgramResult result = runProgram("ogrinfo", args, scratch.path());
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }
};

// A trace's GeoPackage holds its points and its chains; info, plot, export
// and trace read the points layer without being told, --layer any layer.
TEST_F(NumGisOutput, EveryCommandReadsTheTracesOwnGeoPackage) {
  ASSERT_EQ(run({"trace", "f.txt", "t.gpkg", "--rd", "0.15"}).status, 0);
  ASSERT_EQ(run({"trace", "f.txt", "t.txt", "--rd", "0.15"}).status, 0);
  const ProgramResult info = run({"info", "t.gpkg"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Pocet bodu: 7\n"), std::string::npos) << info.out;
  const ProgramResult exported = run({"export", "t.gpkg", "back.txt"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(readFile(scratch.file("back.txt")),
            "0.05 0\n0.2 0\n5 0\n10.05 0\n10.2 0\n20 0\n30.05 0\n");
  EXPECT_EQ(run({"plot", "f.txt", "t.gpkg", "-o", "p.svg"}).status, 0);
  const ProgramResult again = run({"trace", "t.gpkg", "tt.num", "--rd", "0.15"});
  EXPECT_EQ(again.status, 0) << again.err;
  const ProgramResult chosen = run({"info", "t.gpkg", "--layer", "t"});
  EXPECT_EQ(chosen.out.substr(chosen.out.find('\n')), info.out.substr(info.out.find('\n')));
  for (const char* command : {"info", "export"}) {
    const ProgramResult lines = run({command, "t.gpkg", "--layer", "t_chains"});
    EXPECT_EQ(lines.status, 1) << command;
    EXPECT_EQ(lines.err, kProgram + "Chyba: vrstva 't_chains' souboru 't.gpkg' ma geometrii "
                                    "typu linie; cist lze jen body a multibody\n");
  }
}

// No chain of one centroid becomes a line of two equal points: such chains
// are left out, and every line GDAL reads has two points or more.
TEST_F(NumGisOutput, ChainsOfOneCentroidAreLeftOut) {
  const ProgramResult traced = run({"trace", "f.txt", "t.gpkg", "--rd", "0.15"});
  ASSERT_EQ(traced.status, 0) << traced.err;
  EXPECT_NE(traced.err.find("retezcu: 6\n"), std::string::npos) << traced.err;
  const std::string lines = ogrinfo({"-ro", "-q", "t.gpkg", "t_chains"});
  std::vector<std::string> found;
  for (std::size_t at = lines.find("LINESTRING ("); at != std::string::npos;
       at = lines.find("LINESTRING (", at + 1)) {
    found.push_back(lines.substr(at, lines.find(')', at) + 1 - at));
  }
  // Of the six chains only the fourth has two centroids.
  EXPECT_EQ(found, (std::vector<std::string>{"LINESTRING (10.05 0.0,10.2 0.0)"})) << lines;
  EXPECT_NE(lines.find("chain (Integer64) = 3\n"), std::string::npos);
}

// A field without a system goes to a GeoPackage as GDAL's undefined
// Cartesian system, not as undefined geographic coordinates, and comes back
// without a system.
TEST_F(NumGisOutput, AFieldWithoutASystemIsUndefinedCartesian) {
  writeFile(scratch.file("f.num"), encodePoints({{500000, 5500000}, {500010, 5500020}}));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", "f.num", "e.gpkg"},
        std::vector<std::string>{"trace", "f.num", "t.gpkg", "--rd", "1"}}) {
    const ProgramResult result = run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string target = args[2];
    const std::string layers = ogrinfo({"-ro", "-so", "-al", target});
    EXPECT_NE(layers.find("ENGCRS[\"Undefined Cartesian SRS\""), std::string::npos) << layers;
    EXPECT_EQ(layers.find("geographic"), std::string::npos) << layers;
    const ProgramResult info = run({"info", target});
    EXPECT_EQ(info.out.find("Souradnicovy system"), std::string::npos) << info.out;
    ASSERT_EQ(run({"import", target, "back.num"}).status, 0);
    EXPECT_FALSE(fileExists(scratch.file("back.num.prj")));
  }
}

// The spatial index of a GeoPackage is packed at once: SQLite's own check of
// the R-tree (rtreecheck, through Python's sqlite3, sharing no code with
// orvidan-num) finds it sound, a window through it finds exactly the points
// inside, and GDAL's spatial filter agrees; the chains layer has its own.
TEST_F(NumGisOutput, TheSpatialIndexIsSoundAndFindsThePoints) {
  std::vector<orvidan::testing::Point> field;
  for (int i = 0; i < 30000; ++i) field.emplace_back((i * 7919 % 30000) * 0.01, (i % 173) * 0.37);
  writeFile(scratch.file("f.num"), encodePoints(field));
  ASSERT_EQ(run({"export", "f.num", "e.gpkg"}).status, 0);
  ASSERT_EQ(run({"trace", "f.num", "t.gpkg", "--rd", "0.5", "--cyd", "1"}).status, 0);
  const std::string script =
      "import sqlite3, sys\n"
      "for path, table in (('e.gpkg', 'e'), ('t.gpkg', 't'), ('t.gpkg', 't_chains')):\n"
      "    c = sqlite3.connect(path)\n"
      "    rtree = 'rtree_%s_geom' % table\n"
      "    print(table, c.execute(\"select rtreecheck('%s')\" % rtree).fetchone()[0],\n"
      "          c.execute('select count(*) from %s' % rtree).fetchone()[0] ==\n"
      "          c.execute('select count(*) from \"%s\"' % table).fetchone()[0])\n"
      "c = sqlite3.connect('e.gpkg')\n"
      "print(c.execute('select count(*) from rtree_e_geom where minx >= 10 and maxx <= 20 '\n"
      "                'and miny >= 5 and maxy <= 9').fetchone()[0])\n";
  writeFile(scratch.file("check.py"), script);
  const ProgramResult checked = runProgram("/usr/bin/python3", {"check.py"}, scratch.path());
  ASSERT_EQ(checked.status, 0) << checked.err;
  int inside = 0;
  for (const auto& [x, y] : field) inside += x >= 10 && x <= 20 && y >= 5 && y <= 9 ? 1 : 0;
  EXPECT_EQ(checked.out, "e ok True\nt ok True\nt_chains ok True\n" + std::to_string(inside) + "\n");
  const std::string filtered = ogrinfo({"-ro", "-so", "-spat", "10", "5", "20", "9", "e.gpkg", "e"});
  EXPECT_NE(filtered.find("Feature Count: " + std::to_string(inside) + "\n"), std::string::npos)
      << filtered;
}

}  // namespace
}  // namespace orvidan::num

// Whole-program walks of orvidan-num's import and export through its formats
// with a coordinate system: text, LAS (from the independent writer
// make_las.py) and the GIS formats, each result checked by GDAL's own
// programs (gdalsrsinfo, ogrinfo, ogr2ogr), which share no code with
// orvidan-num. Without GDAL in the build they are skipped.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::fileExists;
using orvidan::testing::Point;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::writeFile;

class NumFormatPaths : public NumRunTest {
 protected:
  void SetUp() override {
    if (!ORVIDAN_HAVE_GDAL) GTEST_SKIP() << "built without GDAL";
  }
  // Runs one of GDAL's programs and gives its standard output.
  std::string gdal(const std::string& program, const std::vector<std::string>& args) {
    const ProgramResult result = runProgram(program, args, scratch.path());
    EXPECT_EQ(result.status, 0) << program << ": " << result.err;
    return result.out;
  }
  // The system's name as orvidan-num's info prints it, or "" without one.
  std::string infoCrs(const std::string& num) {
    const ProgramResult info = run({"info", num});
    EXPECT_EQ(info.status, 0) << info.err;
    const std::string label = "Souradnicovy system: ";
    const std::size_t at = info.out.find(label);
    if (at == std::string::npos) return "";
    const std::size_t start = at + label.size();
    return info.out.substr(start, info.out.find('\n', start) - start);
  }
  // GDAL's EPSG code of the only layer's system, as "EPSG:n".
  std::string gdalEpsg(const std::string& path) {
    std::string out = gdal("gdalsrsinfo", {"-o", "epsg", path});
    out.erase(0, out.find_first_not_of('\n'));
    return out.substr(0, out.find('\n'));
  }
  std::string featureCount(const std::string& path) {
    const std::string out = gdal("ogrinfo", {"-so", "-al", path});
    const std::size_t at = out.find("Feature Count: ");
    return at == std::string::npos ? "" : out.substr(at + 15, out.find('\n', at) - at - 15);
  }
};

const std::vector<Point> kField = {{500000, 5000000}, {500010.5, 5000020}, {500020, 5000005.25}};
const std::string kText =
    "x,y,z,intensity\n500000,5000000,100,7\n500010.5,5000020,101.5,8\n500020,5000005.25,99,9\n";

// A text with an EPSG code goes to every GIS format with its system, and each
// comes back as the same points and system.
TEST_F(NumFormatPaths, TextWithACodeGoesToEveryGisFormatAndBack) {
  writeFile(scratch.file("pts.csv"), kText);
  const ProgramResult imported = run({"import", "pts.csv", "field.num", "--crs", "EPSG:32633"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err,
            "orvidan-num: nacteny 3 body ze souboru 'pts.csv', zapsany do 'field.num'\n"
            "orvidan-num: souradnicovy system 'WGS 84 / UTM zone 33N' ulozen do 'field.num.prj'\n");
  // The sidecar holds GDAL's WKT of the code, which GDAL knows again.
  EXPECT_EQ(readFile(scratch.file("field.num.prj")).rfind("PROJCS[\"WGS 84 / UTM zone 33N\"", 0),
            0u);
  EXPECT_EQ(infoCrs("field.num"), "WGS 84 / UTM zone 33N");
  std::vector<std::string> targets = {"out.gpkg", "out.shp", "out.geojson", "out.fgb"};
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the leak checker's tracer dies at the exit of a
  // program that wrote a FlatGeobuf file with a system (a stale dynamic TLS
  // range that GDAL's libraries leave); the in-process GIS tests cover it.
  targets.pop_back();
#endif
  for (const std::string& target : targets) {
    const ProgramResult exported = run({"export", "field.num", target});
    ASSERT_EQ(exported.status, 0) << target << ": " << exported.err;
    EXPECT_EQ(exported.err, "orvidan-num: zapsany 3 body do '" + target + "'\n") << target;
    EXPECT_EQ(gdalEpsg(target), "EPSG:32633") << target;
    EXPECT_EQ(featureCount(target), "3") << target;
    const ProgramResult back = run({"import", target, "back.num"});
    ASSERT_EQ(back.status, 0) << target << ": " << back.err;
    EXPECT_TRUE(readFile(scratch.file("back.num")) == encodePoints(kField)) << target;
    EXPECT_EQ(infoCrs("back.num"), "WGS 84 / UTM zone 33N") << target;
  }
  // A sidecar that holds only the code, as a build without GDAL writes it.
  writeFile(scratch.file("field.num.prj"), "EPSG:32633\n");
  ASSERT_EQ(run({"export", "field.num", "code.gpkg"}).status, 0);
  EXPECT_EQ(gdalEpsg("code.gpkg"), "EPSG:32633");
  // GDAL's reading of CSV, with the system of another point file.
  const ProgramResult csv = run({"import", "CSV:pts.csv", "csv.num", "--crs-of", "back.num"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_TRUE(readFile(scratch.file("csv.num")) == encodePoints(kField));
  EXPECT_EQ(infoCrs("csv.num"), "WGS 84 / UTM zone 33N");
}

// A LAS file whose system is only GeoTIFF keys: import stores the system as
// WKT, and the GeoPackage exported from the point file carries it.
TEST_F(NumFormatPaths, LasGoesThroughAPointFileToAGeoPackageWithItsSystem) {
  const ProgramResult made = runProgram(
      "/usr/bin/python3", {ORVIDAN_SOURCE "/tests/las_check/make_las.py", scratch.path()},
      scratch.path());
  ASSERT_EQ(made.status, 0) << made.err;
  struct Case {
    const char* las;
    const char* name;
    const char* epsg;
  };
  for (const Case& c : {Case{"v12_format1", "WGS 84 / UTM zone 33N", "EPSG:32633"},
                        Case{"v10_format0", "WGS 84", "EPSG:4326"}}) {
    const std::string las = std::string(c.las) + ".las";
    const ProgramResult imported = run({"import", las, "scan.num"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(infoCrs("scan.num"), c.name) << c.las;
    // The points are those make_las.py lists: X and Y of each line.
    std::istringstream listing(readFile(scratch.file(std::string(c.las) + ".expected")));
    std::string line;
    std::getline(listing, line);
    std::getline(listing, line);
    std::vector<Point> points;
    while (std::getline(listing, line)) {
      std::istringstream words(line);
      Point p{};
      words >> p.first >> p.second;
      points.push_back(p);
    }
    EXPECT_TRUE(readFile(scratch.file("scan.num")) == encodePoints(points)) << c.las;
    const ProgramResult exported = run({"export", "scan.num", "scan.gpkg"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(gdalEpsg("scan.gpkg"), c.epsg) << c.las;
    EXPECT_EQ(featureCount("scan.gpkg"), std::to_string(points.size())) << c.las;
  }
}

// A GeoPackage that GDAL's ogr2ogr wrote: its points and its system.
TEST_F(NumFormatPaths, AGeoPackageOfAnotherWriterGivesItsPointsAndSystem) {
  writeFile(scratch.file("pts.csv"), kText);
  gdal("ogr2ogr", {"-f", "GPKG", "-a_srs", "EPSG:5514", "-oo", "X_POSSIBLE_NAMES=x", "-oo",
                   "Y_POSSIBLE_NAMES=y", "-oo", "Z_POSSIBLE_NAMES=z", "given.gpkg", "pts.csv"});
  const ProgramResult imported = run({"import", "given.gpkg", "given.num"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err,
            "orvidan-num: nacteny 3 body ze souboru 'given.gpkg', zapsany do 'given.num'\n"
            "orvidan-num: souradnicovy system 'S-JTSK / Krovak East North' ulozen do "
            "'given.num.prj'\n");
  EXPECT_TRUE(readFile(scratch.file("given.num")) == encodePoints(kField));
  EXPECT_EQ(infoCrs("given.num"), "S-JTSK / Krovak East North");
  // Its system goes on to a LAS 1.4 file as WKT and back.
  ASSERT_EQ(run({"export", "given.num", "given.las"}).status, 0);
  ASSERT_EQ(run({"import", "given.las", "again.num"}).status, 0);
  EXPECT_EQ(readFile(scratch.file("again.num.prj")), readFile(scratch.file("given.num.prj")));
}

}  // namespace
}  // namespace orvidan::num

namespace orvidan::num {
namespace {

// --crs-of takes the system of any source: a LAS file's and a GIS layer's
// own, not only a point file's sidecar.
TEST_F(NumFormatPaths, CrsOfTakesTheSystemOfALasOrGisSource) {
  writeFile(scratch.file("pts.csv"), kText);
  ASSERT_EQ(run({"export", "pts.csv", "utm.las", "--crs", "EPSG:32633"}).status, 0);
  ASSERT_EQ(run({"export", "pts.csv", "utm.gpkg", "--crs", "EPSG:32633"}).status, 0);
  for (const char* source : {"utm.las", "utm.gpkg"}) {
    const ProgramResult taken = run({"import", "pts.csv", "b.num", "--crs-of", source});
    ASSERT_EQ(taken.status, 0) << source << ": " << taken.err;
    EXPECT_EQ(infoCrs("b.num"), "WGS 84 / UTM zone 33N") << source;
  }
  ASSERT_EQ(run({"export", "pts.csv", "bare.las"}).status, 0);
  const ProgramResult bare = run({"import", "pts.csv", "c.num", "--crs-of", "bare.las"});
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.err, "orvidan-num: Chyba: soubor 'bare.las' nema souradnicovy system\n");
  EXPECT_FALSE(fileExists(scratch.file("c.num")));
}

}  // namespace
}  // namespace orvidan::num

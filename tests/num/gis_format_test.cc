// The GIS formats through GDAL: what orvidan-num writes comes back bit for bit
// and is read the same by GDAL's own programs (ogrinfo, gdalsrsinfo); what
// GDAL's ogr2ogr writes is read by orvidan-num; layers, geometry types and
// failures are reported, and a failed write leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gis_format.h"
#include "point_stream.h"
#include "program_run.h"
#include "bits.h"

namespace orvidan::num {
namespace {

using orvidan::testing::fileExists;
using orvidan::testing::namesIn;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::ScratchDir;
using orvidan::testing::writeFile;
using testing::bitsOf;

// Stands for an absent height or attribute value in the tables built here. NaN differs from itself
// under ==, so the tests below compare such values as bits or with std::isnan.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// The WKT of WGS 84 / UTM zone 33N as GDAL's own tool writes it.
std::string utm33Wkt() {
  ScratchDir dir;
  const auto result = runProgram("gdalsrsinfo", {"-o", "wkt1", "EPSG:32633"}, dir.path());
  // EXPECT and not ASSERT, because Google Test's ASSERT macros return without a value and so
  // cannot stand in a function that returns one.
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// Runs one of GDAL's programs in `dir` and returns its standard output.
std::string gdalTool(const ScratchDir& dir, const std::string& program,
                     const std::vector<std::string>& args) {
  // The program runs with the scratch folder as its working directory, so callers can pass bare
  // file names in args.
  const auto result = runProgram(program, args, dir.path());
  EXPECT_EQ(result.status, 0) << program << ": " << result.err;
  return result.out;
}

// Points with every bit of their doubles in use, heights, and two attributes,
// one of them missing at every seventh point.
PointTable sampleTable(const std::string& crsWkt) {
  PointTable table;
  SourceInfo info;
  info.attributes = {"z", "intensity", "gps_time"};
  info.crsWkt = crsWkt;
  table.begin(info);
  // The fixed seed makes repeated calls return the same points, so a test can build the table
  // again instead of passing it around.
  std::mt19937_64 random(19700101);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 500; ++i) {
    const double x = 400000.0 + 200000.0 * unit(random);
    const double y = 5000000.0 + 100000.0 * unit(random);
    // Heights run from -20 to 180, so both signs occur. They are missing at i = 3, 14, 25 and so
    // on up to 498, which is 46 of the 500 points; the shapefile warning in the round-trip test
    // quotes that number.
    const double z = i % 11 == 3 ? kMissing : 200.0 * unit(random) - 20.0;
    // The order must match info.attributes: z, intensity, gps_time. With 500 points, intensity is
    // just i, a whole number, while gps_time uses the full precision of a double.
    const std::vector<double> values = {z, static_cast<double>(i % 4096),
                                        i % 7 == 0 ? kMissing : 1.0e6 * unit(random)};
    table.point(x, y, values);
  }
  return table;
}

// Reads the only layer (or `layer`) of `path`; stderr is kept in `err`.
bool readInto(const std::string& path, PointTable& table, std::string& err,
              const char* layer = nullptr) {
  ::testing::internal::CaptureStderr();
  const bool read = readGis(path.c_str(), layer, table);
  // Ends the capture and replaces what err held, so one string can serve several calls in a row.
  // An empty err after a success means that nothing was reported.
  err = ::testing::internal::GetCapturedStderr();
  return read;
}

bool writeFrom(const std::string& path, const PointTable& table, std::string& err) {
  ::testing::internal::CaptureStderr();
  // Writes with stderr captured in the same way as readInto, so that warnings of a successful
  // write can be checked as well as errors.
  const bool written = writeGis(path.c_str(), table);
  err = ::testing::internal::GetCapturedStderr();
  return written;
}

std::vector<std::pair<double, double>> pointsOf(const PointTable& table) {
  std::vector<std::pair<double, double>> points;
  // Pairs up the parallel columns xs and ys, giving the form that bitsOf takes for a comparison
  // bit for bit.
  for (std::size_t i = 0; i < table.xs.size(); ++i) points.emplace_back(table.xs[i], table.ys[i]);
  return points;
}

// The values of one attribute; NaNs all compare equal as bits of one NaN.
std::vector<std::uint64_t> columnBits(const PointTable& table, const std::string& name) {
  // A name that is not among the attributes gives an empty vector. The round-trip test therefore
  // compares the two attribute lists first, so that two absent columns cannot pass for equal ones.
  std::vector<std::uint64_t> bits;
  for (std::size_t a = 0; a < table.info.attributes.size(); ++a) {
    if (table.info.attributes[a] != name) continue;
    for (double value : table.values[a]) {
      bits.push_back(std::isnan(value) ? 0x7ff8000000000000u : std::bit_cast<std::uint64_t>(value));
    }
  }
  return bits;
}

// Declared first: the library is loaded once per process, so a missing one
// shows only before any other test has loaded it (ctest runs each test alone).
TEST(GisLibrary, AMissingOneIsReportedForTheFile) {
  ScratchDir dir;
  const char* saved = std::getenv("ORVIDAN_NUM_GIS_LIBRARY");
  // The value is copied before setenv runs, because the pointer from getenv may no longer be valid
  // once the variable changes. Whether it was set at all is kept in saved, so that an unset
  // variable is unset again and not left empty.
  const std::string kept = saved == nullptr ? "" : saved;
  ::setenv("ORVIDAN_NUM_GIS_LIBRARY", dir.file("none.so").c_str(), 1);
  PointTable table;
  std::string err;
  // Both calls are made and their output collected while the variable points to a file that does
  // not exist. The checks come after the environment is restored.
  const bool read = readInto(dir.file("in.gpkg"), table, err);
  std::string wkt;
  ::testing::internal::CaptureStderr();
  const CrsExpansion expansion = expandCrs("EPSG:4326", wkt);
  const std::string expandErr = ::testing::internal::GetCapturedStderr();
  if (saved == nullptr) {
    ::unsetenv("ORVIDAN_NUM_GIS_LIBRARY");
  } else {
    ::setenv("ORVIDAN_NUM_GIS_LIBRARY", kept.c_str(), 1);
  }
  EXPECT_FALSE(read);
  EXPECT_EQ(err, "orvidan-num: Chyba: soubor '" + dir.file("in.gpkg") +
                     "': knihovnu formatu GIS nelze nacist: " + dir.file("none.so") +
                     ": cannot open shared object file: No such file or directory\n");
  EXPECT_EQ(expansion, CrsExpansion::failed);
  // On failure wkt receives the text that was passed in, so the caller still has the code to work
  // with.
  EXPECT_EQ(wkt, "EPSG:4326");
  EXPECT_EQ(expandErr, "orvidan-num: Chyba: souradnicovy system 'EPSG:4326' nelze rozvest na WKT: "
                       "knihovnu formatu GIS nelze nacist: " + dir.file("none.so") +
                       ": cannot open shared object file: No such file or directory\n");
  // The next use tries again.
  writeFile(dir.file("one.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [1, 2]}}]})");
  EXPECT_TRUE(readInto(dir.file("one.geojson"), table, err)) << err;
}

// An EPSG code becomes GDAL's WKT of it; WKT and codes GDAL does not know
// stay as they are, and only a code loads anything.
TEST(GisCrs, ExpandsAnEpsgCodeIntoGdalsWkt) {
  std::string wkt;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(expandCrs("EPSG:32633", wkt), CrsExpansion::expanded);
  std::string expected = utm33Wkt();
  // gdalsrsinfo writes it over several lines; the stored WKT is one.
  std::string oneLine;
  // Line breaks and spaces are dropped outside quotes only, since names contain spaces of their
  // own: PROJCS["WGS 84 / UTM zone 33N", followed by a new line and an indented GEOGCS, becomes
  // one run of text with the name intact.
  bool quoted = false;
  for (const char c : expected) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '\n' || c == ' ')) continue;
    oneLine.push_back(c);
  }
  EXPECT_EQ(wkt, oneLine);
  EXPECT_EQ(expandCrs("EPSG:99999", wkt), CrsExpansion::unknown);
  // wkt still held the long expansion from the call before, so this also shows that an unknown
  // code overwrites it with the input.
  EXPECT_EQ(wkt, "EPSG:99999");
  EXPECT_EQ(expandCrs("GEOGCS[\"x\"]", wkt), CrsExpansion::kept);
  EXPECT_EQ(wkt, "GEOGCS[\"x\"]");
  // One capture spans the three calls, so an unknown code must be told to the caller by the return
  // value alone, without a message.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// One row of the parameterized tests below. The extension picks the format when orvidan-num
// writes, while ogr2ogr is told the driver by name.
struct Format {
  const char* extension;
  const char* driver;        // ogr2ogr's name of it
  bool exactAttributes;      // false: a shapefile keeps 15 decimals of a field
};

// The fixture holds no state of its own; it carries the Format that GetParam returns, and the
// tests branch on it where the formats differ.
class GisFormat : public ::testing::TestWithParam<Format> {};

// Runs each GisFormat test once per format. The extension becomes the end of the test's name,
// which Google Test allows because it consists of letters only.
INSTANTIATE_TEST_SUITE_P(Formats, GisFormat,
                         ::testing::Values(Format{"gpkg", "GPKG", true},
                                           Format{"shp", "ESRI Shapefile", false},
                                           Format{"geojson", "GeoJSON", true},
                                           Format{"fgb", "FlatGeobuf", true}),
                         [](const auto& format) { return std::string(format.param.extension); });

TEST_P(GisFormat, RoundTripKeepsEveryBitTheHeightsAndTheCrs) {
  ScratchDir dir;
  const std::string path = dir.file(std::string("field.") + GetParam().extension);
  // Not const, because the heights are changed further down to what a shapefile can give back.
  PointTable table = sampleTable(utm33Wkt());
  std::string err;
  ASSERT_TRUE(writeFrom(path, table, err)) << err;
  const bool shapefile = std::string(GetParam().extension) == "shp";
  // The other formats must write without a word. The shapefile warning counts the points without a
  // height, 46 as sampleTable makes them.
  EXPECT_EQ(err, shapefile ? "orvidan-num: Varovani: soubor '" + path +
                                 "': 46 bodu bez vysky zapsano s vyskou 0 (shapefile chybejici "
                                 "vysku neuchova)\n"
                           : "");
  PointTable back;
  ASSERT_TRUE(readInto(path, back, err)) << err;
  EXPECT_EQ(err, "");
  // Coordinates must come back exactly in the four formats, including those that store them as
  // decimal text; the looser comparison below is for a shapefile's fields alone.
  EXPECT_EQ(bitsOf(pointsOf(back)), bitsOf(pointsOf(table)));
  ASSERT_EQ(back.info.attributes, table.info.attributes);
  if (shapefile) {
    // The file is already written, so this changes just the expectation: column 0 is z, and a
    // missing height is read back from a shapefile as a plain 0.
    for (double& z : table.values[0]) z = std::isnan(z) ? 0.0 : z;
  }
  EXPECT_EQ(columnBits(back, "z"), columnBits(table, "z"));
  EXPECT_EQ(columnBits(back, "intensity"), columnBits(table, "intensity"));
  if (GetParam().exactAttributes) {
    EXPECT_EQ(columnBits(back, "gps_time"), columnBits(table, "gps_time"));
  } else {
    // Column 2 is gps_time. A missing value must still be missing, unlike the height, since a
    // field can be empty; the others may differ by the rounding to decimals.
    for (std::size_t i = 0; i < table.xs.size(); ++i) {
      const double expected = table.values[2][i];
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(back.values[2][i])) << i;
      } else {
        EXPECT_NEAR(back.values[2][i], expected, 1e-9) << i;
      }
    }
  }
  EXPECT_NE(back.info.crsWkt.find("AUTHORITY[\"EPSG\",\"32633\"]"), std::string::npos)
      << back.info.crsWkt;
  // Only the format's own files are left, with no staging folder.
  std::set<std::string> expected = {std::string("field.") + GetParam().extension};
  // A shapefile is a set of files: geometry, index, attribute table and coordinate system. The
  // .prj is there because this table has a system.
  if (std::string(GetParam().extension) == "shp") {
    expected = {"field.shp", "field.shx", "field.dbf", "field.prj"};
  }
  EXPECT_EQ(namesIn(dir.path()), expected);
}

TEST_P(GisFormat, AnEmptyTableGivesAnEmptyLayer) {
  ScratchDir dir;
  const std::string path = dir.file(std::string("empty.") + GetParam().extension);
  PointTable table;
  SourceInfo info;
  info.attributes = {"z", "intensity"};
  // No point call follows, so the attribute names reach the file through the layer's definition
  // and not through a feature.
  table.begin(info);
  std::string err;
  ASSERT_TRUE(writeFrom(path, table, err)) << err;
  PointTable back;
  ASSERT_TRUE(readInto(path, back, err)) << err;
  EXPECT_TRUE(back.xs.empty());
  // GeoJSON has its fields and heights in its features only.
  EXPECT_EQ(back.info.attributes, std::string(GetParam().extension) == "geojson"
                                      ? std::vector<std::string>{}
                                      : info.attributes);
}

// ogrinfo prints the points of every feature as "POINT Z (x y z)" with 15
// significant digits; the figures are compared to that precision.
TEST_P(GisFormat, GdalsOwnReaderSeesThePointsAndTheCrs) {
  ScratchDir dir;
  const std::string name = std::string("field.") + GetParam().extension;
  const PointTable table = sampleTable(utm33Wkt());
  std::string err;
  ASSERT_TRUE(writeFrom(dir.file(name), table, err)) << err;
  // The expected text comes from GDAL's program and not from readGis, so a mistake made alike in
  // writing and reading cannot hide here.
  std::istringstream listing(gdalTool(dir, "ogrinfo", {"-q", "-al", name}));
  std::vector<std::vector<double>> seen;
  for (std::string line; std::getline(listing, line);) {
    const std::size_t open = line.find('(');
    // Keeps the geometry lines and passes over the fields. From "POINT Z (1 2 3)" the text between
    // the brackets is split into the three numbers.
    if (line.find("POINT") == std::string::npos || open == std::string::npos) continue;
    std::istringstream words(line.substr(open + 1, line.find(')') - open - 1));
    std::vector<double> point;
    // strtod also accepts the word nan, which a stream reading into a double would reject; heights
    // that are missing in GeoPackage and FlatGeobuf are printed that way.
    for (std::string word; words >> word;) point.push_back(std::strtod(word.c_str(), nullptr));
    seen.push_back(point);
  }
  // Must stop the test on a difference, because the loop below uses one index for both seen and
  // the table's columns.
  ASSERT_EQ(seen.size(), table.xs.size());
  // A point without a height: GeoJSON gives two coordinates, a shapefile
  // Z = 0, the others Z = NaN.
  const std::string extension = GetParam().extension;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const double z = table.values[0][i];
    ASSERT_EQ(seen[i].size(), std::isnan(z) && extension == "geojson" ? 2u : 3u) << i;
    // The tolerances follow from 15 significant digits. An x such as 400000 has six digits before
    // the point, which leaves nine decimals; a y has seven, which leaves eight; a height has at
    // most three, which leaves twelve.
    EXPECT_NEAR(seen[i][0], table.xs[i], 1e-9) << i;
    EXPECT_NEAR(seen[i][1], table.ys[i], 1e-8) << i;
    if (!std::isnan(z)) {
      EXPECT_NEAR(seen[i][2], z, 1e-12) << i;
    } else if (extension == "shp") {
      EXPECT_EQ(seen[i][2], 0.0) << i;
    } else if (extension != "geojson") {
      EXPECT_TRUE(std::isnan(seen[i][2])) << i;
    }
  }
  // Position 1 and not 0, because gdalsrsinfo starts its output with a line break before the code.
  EXPECT_EQ(gdalTool(dir, "gdalsrsinfo", {"-o", "epsg", name}).find("EPSG:32633"), 1u);
}

// A CSV file with WKT points, as a user would write it, converted by ogr2ogr.
constexpr char kWktPoints[] =
    "id,height,label,WKT\n"
    "1,10.5,a,\"POINT Z (500000.25 5000000.5 101.125)\"\n"
    "2,,b,\"POINT Z (500001.75 5000003 -2.5)\"\n"
    "3,-7,c,\"POINT Z (-0.125 0.0625 0)\"\n";

// `table` with its points in the order of the attribute "id".
PointTable sortedById(const PointTable& table) {
  std::size_t id = 0;
  while (id < table.info.attributes.size() && table.info.attributes[id] != "id") ++id;
  EXPECT_LT(id, table.info.attributes.size());
  // Returns the table unsorted when there is no id; the EXPECT above has already failed the test,
  // and going on would index past the columns.
  if (id == table.info.attributes.size()) return table;
  // Sorts indices and not points, since a point is spread over several parallel columns. Ids 3, 1,
  // 2 give the order 1, 2, 0, and the loop below then copies the points in that order. The ids
  // must not be NaN, or the comparison would be no valid ordering for std::sort.
  std::vector<std::size_t> order(table.xs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return table.values[id][a] < table.values[id][b];
  });
  PointTable sorted;
  sorted.begin(table.info);
  // Both buffers are reused from point to point, which works because the inner loop assigns each
  // slot anew.
  std::vector<double> values(table.values.size());
  std::vector<std::string_view> texts(table.values.size());
  for (std::size_t i : order) {
    for (std::size_t a = 0; a < values.size(); ++a) {
      // An attribute is either a number or a text. The slot of the other kind still needs an
      // entry, so that position a means the same attribute in both lists.
      values[a] = table.isText(a) ? 0.0 : table.values[a][i];
      texts[a] = table.isText(a) ? table.texts[a].text(i) : std::string_view();
    }
    sorted.point(table.xs[i], table.ys[i], values, texts);
  }
  return sorted;
}

TEST_P(GisFormat, ReadsWhatGdalsOwnWriterWrites) {
  ScratchDir dir;
  writeFile(dir.file("points.csv"), kWktPoints);
  const std::string name = std::string("points.") + GetParam().extension;
  // The CSV names no coordinate system, so -a_srs supplies one. AUTODETECT_TYPE turns id and
  // height into numbers, which would otherwise be strings, and -nlt declares the layer as points
  // with heights.
  gdalTool(dir, "ogr2ogr", {"-f", GetParam().driver, name, "points.csv", "-a_srs", "EPSG:32633",
                            "-oo", "AUTODETECT_TYPE=YES", "-nlt", "POINTZ"});
  PointTable read;
  std::string err;
  ASSERT_TRUE(readInto(dir.file(name), read, err)) << err;
  EXPECT_EQ(err, "");
  // A FlatGeobuf file with its index has the points in the index's order.
  const PointTable table = sortedById(read);
  // The figures are fractions of a power of two, such as 0.125 and 0.0625, so a double holds them
  // exactly and decimal text brings them back without rounding.
  EXPECT_EQ(bitsOf(pointsOf(table)),
            bitsOf({{500000.25, 5000000.5}, {500001.75, 5000003.0}, {-0.125, 0.0625}}));
  // ogr2ogr keeps the CSV's WKT column as a field of its own.
  ASSERT_EQ(table.info.attributes,
            (std::vector<std::string>{"z", "id", "height", "label", "WKT"}));
  // The height comes from the geometry and is put first as z; the CSV's own height column is a
  // separate attribute with other values.
  EXPECT_EQ(table.values[0], (std::vector<double>{101.125, -2.5, 0.0}));
  EXPECT_EQ(table.values[1], (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(table.values[2][0], 10.5);
  // The second CSV row has nothing between its commas for height, and such an empty field is read
  // as a missing number, not as 0.
  EXPECT_TRUE(std::isnan(table.values[2][1]));
  EXPECT_EQ(table.values[2][2], -7.0);
  // A String field is a text attribute.
  ASSERT_TRUE(table.isText(3));
  EXPECT_EQ(table.texts[3].text(0), "a");
  EXPECT_EQ(table.texts[3].text(1), "b");
  EXPECT_EQ(table.texts[3].text(2), "c");
  EXPECT_EQ(table.texts[4].text(2), "POINT Z (-0.125 0.0625 0)");
  EXPECT_NE(table.info.crsWkt.find("AUTHORITY[\"EPSG\",\"32633\"]"), std::string::npos);
}

TEST(GisRead, HandWrittenGeoJsonGivesEachMemberOfAMultipointAndSkipsNullGeometry) {
  ScratchDir dir;
  writeFile(dir.file("hand.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {"n": 1}, "geometry": {"type": "Point", "coordinates": [1.5, 2.5]}},
    {"type": "Feature", "properties": {"n": 2}, "geometry": null},
    {"type": "Feature", "properties": {"n": 3},
     "geometry": {"type": "MultiPoint", "coordinates": [[3, 4], [5, 6]]}}]})");
  PointTable table;
  std::string err;
  ASSERT_TRUE(readInto(dir.file("hand.geojson"), table, err)) << err;
  // Three features give three points: one from the Point, none from the null geometry and two from
  // the MultiPoint.
  EXPECT_EQ(bitsOf(pointsOf(table)), bitsOf({{1.5, 2.5}, {3.0, 4.0}, {5.0, 6.0}}));
  EXPECT_EQ(table.info.attributes, std::vector<std::string>{"n"});
  // Both members of the MultiPoint carry the attributes of their feature, so 3 appears twice, and
  // the 2 of the skipped feature is absent.
  EXPECT_EQ(table.values[0], (std::vector<double>{1.0, 3.0, 3.0}));
  // GeoJSON without a "crs" member is WGS 84.
  EXPECT_NE(table.info.crsWkt.find("WGS 84"), std::string::npos);
  EXPECT_EQ(err, "orvidan-num: Varovani: soubor '" + dir.file("hand.geojson") +
                     "', vrstva 'hand': 1 prvek bez geometrie vynechan\n");
}

TEST(GisRead, GdalsCsvReadingFindsTheCoordinateColumnsByName) {
  ScratchDir dir;
  writeFile(dir.file("survey.csv"),
            "id,Northing,Easting,H,note\n7,5000000.5,500000.25,101.5,x\n8,5000001,500001.125,99,y\n");
  PointTable table;
  std::string err;
  // The CSV: prefix makes GDAL read the file; a plain .csv name is no GIS name, as the last test
  // shows.
  ASSERT_TRUE(readInto("CSV:" + dir.file("survey.csv"), table, err)) << err;
  // Northing stands before Easting in the file, yet x comes from Easting: the header decides, not
  // the order of the columns.
  EXPECT_EQ(bitsOf(pointsOf(table)), bitsOf({{500000.25, 5000000.5}, {500001.125, 5000001.0}}));
  // The columns used as coordinates are not repeated as attributes, and H appears under the name
  // z.
  EXPECT_EQ(table.info.attributes, (std::vector<std::string>{"z", "id", "note"}));
  EXPECT_EQ(table.values[0], (std::vector<double>{101.5, 99.0}));
  ASSERT_TRUE(table.isText(2));
  EXPECT_EQ(table.texts[2].text(1), "y");
  EXPECT_EQ(table.info.crsWkt, "");
}

// A GeoPackage with the layers "north" and "south".
std::string twoLayers(const ScratchDir& dir) {
  writeFile(dir.file("points.csv"), kWktPoints);
  gdalTool(dir, "ogr2ogr", {"-f", "GPKG", "two.gpkg", "points.csv", "-nln", "north"});
  // -update adds the second layer to the file made just before, so the order of the two runs
  // matters. The 3 is quoted because the CSV's fields are strings here, without type detection; it
  // leaves south with one point.
  gdalTool(dir, "ogr2ogr", {"-update", "two.gpkg", "points.csv", "-nln", "south", "-where",
                            "id = '3'"});
  return dir.file("two.gpkg");
}

TEST(GisRead, ChoosesALayerByNameAndListsTheLayersWhenItCannot) {
  ScratchDir dir;
  const std::string path = twoLayers(dir);
  PointTable table;
  std::string err;
  ASSERT_TRUE(readInto(path, table, err, "south")) << err;
  EXPECT_EQ(bitsOf(pointsOf(table)), bitsOf({{-0.125, 0.0625}}));
  // Without a name the choice is refused rather than made by order, because both layers hold
  // points. The message lists the names to choose from.
  EXPECT_FALSE(readInto(path, table, err));
  EXPECT_EQ(err, "orvidan-num: Chyba: soubor '" + path +
                     "' ma 2 vrstvy (north, south), body nese vic z nich: zvolte jednu volbou "
                     "--layer\n");
  EXPECT_FALSE(readInto(path, table, err, "east"));
  EXPECT_EQ(err, "orvidan-num: Chyba: soubor '" + path +
                     "' nema vrstvu 'east'; jeho vrstvy: north, south\n");
}

TEST(GisRead, RefusesOtherGeometryNamingTheTypeAndTheLayer) {
  ScratchDir dir;
  writeFile(dir.file("lines.csv"), "id,WKT\n1,\"LINESTRING (0 0,1 1)\"\n");
  // With -nlt the layer itself is declared as lines, so it can be refused by its type, and the
  // message names the layer without a feature.
  gdalTool(dir, "ogr2ogr", {"-f", "GPKG", "lines.gpkg", "lines.csv", "-nlt", "LINESTRING"});
  writeFile(dir.file("mixed.geojson"), R"({"type": "FeatureCollection", "features": [
    {"type": "Feature", "properties": {}, "geometry": {"type": "Point", "coordinates": [1, 2]}},
    {"type": "Feature", "properties": {},
     "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [1, 0], [1, 1], [0, 0]]]}}]})");
  PointTable table;
  std::string err;
  EXPECT_FALSE(readInto(dir.file("lines.gpkg"), table, err));
  EXPECT_EQ(err, "orvidan-num: Chyba: vrstva 'lines' souboru '" + dir.file("lines.gpkg") +
                     "' ma geometrii typu linie; cist lze jen body a multibody\n");
  // This layer mixes types, so the refusal comes from a feature. The polygon is the second one and
  // is called 1, since the numbers start at 0.
  EXPECT_FALSE(readInto(dir.file("mixed.geojson"), table, err));
  EXPECT_EQ(err, "orvidan-num: Chyba: vrstva 'mixed' souboru '" + dir.file("mixed.geojson") +
                     "': prvek 1 ma geometrii typu polygon; cist lze jen body a multibody\n");
}

TEST(GisRead, ReportsAMissingFileAndOneGdalCannotRead) {
  ScratchDir dir;
  // The extension promises a GeoPackage but the content is none, so the file exists and opening it
  // as a layer fails, unlike none.gpkg.
  writeFile(dir.file("noise.gpkg"), "not a database at all");
  PointTable table;
  std::string err;
  EXPECT_FALSE(readInto(dir.file("none.gpkg"), table, err));
  EXPECT_EQ(err, "orvidan-num: Chyba: soubor '" + dir.file("none.gpkg") +
                     "' nelze otevrit: soubor nebo adresar neexistuje\n");
  EXPECT_FALSE(readInto(dir.file("noise.gpkg"), table, err));
  // rfind with position 0 tests for a prefix. What follows it is GDAL's own wording, which may
  // differ between versions and is left unchecked.
  EXPECT_EQ(err.rfind("orvidan-num: Chyba: soubor '" + dir.file("noise.gpkg") +
                          "' nelze cist jako vrstvu GIS: ", 0), 0u) << err;
  // The first line break is also the last character, so the report is a single line whatever GDAL
  // said.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST(GisWrite, AFailureLeavesTheTargetAsItWasAndNothingElse) {
  ScratchDir dir;
  writeFile(dir.file("old.gpkg"), "the old file");
  // The points are fine and the coordinate system is not, so the write fails for a reason that
  // GDAL finds, with an older file already at the target.
  PointTable table = sampleTable("this is no coordinate system");
  std::string err;
  EXPECT_FALSE(writeFrom(dir.file("old.gpkg"), table, err));
  EXPECT_EQ(err.rfind("orvidan-num: Chyba: soubor '" + dir.file("old.gpkg") +
                          "': souradnicovy system nelze pouzit: ", 0), 0u) << err;
  EXPECT_EQ(readFile(dir.file("old.gpkg")), "the old file");
  // The listing would also show a staging folder left behind by the failed write.
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"old.gpkg"});

  EXPECT_FALSE(writeFrom(dir.file("missing/new.shp"), sampleTable(""), err));
  EXPECT_EQ(err, "orvidan-num: Chyba: soubor '" + dir.file("missing/new.shp") +
                     "' nelze zapsat: soubor nebo adresar neexistuje\n");
  // A folder whose name ends in a known extension passes the check of the format, so the refusal
  // must come from looking at what the path is.
  std::filesystem::create_directory(dir.file("folder.fgb"));
  EXPECT_FALSE(writeFrom(dir.file("folder.fgb"), sampleTable(""), err));
  EXPECT_EQ(err, "orvidan-num: Chyba: soubor '" + dir.file("folder.fgb") +
                     "' nelze zapsat: je to adresar\n");
  // The failed writes added nothing, and the folder missing was not created for the sake of the
  // file in it.
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"old.gpkg", "folder.fgb"}));
}

TEST(GisWrite, ReplacesAShapefileWithAllItsCompanions) {
  ScratchDir dir;
  std::string err;
  ASSERT_TRUE(writeFrom(dir.file("field.shp"), sampleTable(utm33Wkt()), err)) << err;
  // Planted by hand, since the write does not make one. An index of the old points would not fit
  // the new ones, so the replacement has to remove it too.
  writeFile(dir.file("field.qix"), "an old index");
  // Without a coordinate system the old .prj would describe the new points.
  PointTable plain;
  plain.begin(SourceInfo{});
  plain.point(1.0, 2.0, {});
  ASSERT_TRUE(writeFrom(dir.file("field.shp"), plain, err)) << err;
  // Neither .prj nor .qix remains, although this write produces neither: companions of the old
  // file go even when nothing takes their place. The .dbf is there even for a table without
  // attributes.
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"field.shp", "field.shx", "field.dbf"}));
  PointTable back;
  ASSERT_TRUE(readInto(dir.file("field.shp"), back, err)) << err;
  EXPECT_EQ(bitsOf(pointsOf(back)), bitsOf({{1.0, 2.0}}));
  EXPECT_EQ(back.info.crsWkt, "");
}

TEST(GisWrite, WarnsThatGeoJsonDropsASystemWithoutAnEpsgCode) {
  ScratchDir dir;
  const std::string wkt = utm33Wkt();
  // The inner search finds the last AUTHORITY, which belongs to the whole system, and the outer
  // one the comma before it. Cutting there and adding a bracket closes the WKT again, so the
  // system stays valid but has no code of its own.
  const std::size_t authority = wkt.rfind(',', wkt.rfind("AUTHORITY[\"EPSG\",\"32633\"]"));
  ASSERT_NE(authority, std::string::npos) << wkt;
  std::string err;
  const std::string path = dir.file("field.geojson");
  ASSERT_TRUE(writeFrom(path, sampleTable(wkt.substr(0, authority) + "]"), err));
  EXPECT_EQ(err, "orvidan-num: Varovani: soubor '" + path +
                     "': GeoJSON uchova jen souradnicovy system s kodem EPSG; tento system se do "
                     "souboru nezapise\n");
  // The same system with its code is written without a warning, so the missing code alone causes
  // the one above.
  ASSERT_TRUE(writeFrom(path, sampleTable(wkt), err));
  EXPECT_EQ(err, "");
}

TEST(GisWrite, NamesTheFieldsAShapefileCutInOneWarning) {
  ScratchDir dir;
  PointTable table;
  SourceInfo info;
  // Field names in a shapefile hold ten characters. return_number has 13 and classification 14, so
  // both are cut, while intensity with nine fits and is not named in the warning.
  info.attributes = {"return_number", "intensity", "classification"};
  table.begin(info);
  const double values[3] = {1, 2, 3};
  table.point(0, 0, values);
  std::string err;
  ASSERT_TRUE(writeFrom(dir.file("cut.shp"), table, err)) << err;
  EXPECT_EQ(err, "orvidan-num: Varovani: soubor '" + dir.file("cut.shp") +
                     "': format ESRI Shapefile zmenil jmena poli: return_number -> return_num, "
                     "classification -> classifica\n");
  // The same table in a GeoPackage keeps its names, so no warning is due.
  ASSERT_TRUE(writeFrom(dir.file("kept.gpkg"), table, err)) << err;
  EXPECT_EQ(err, "");
}

TEST(GisWrite, RefusesAnExtensionItDoesNotWrite) {
  ScratchDir dir;
  std::string err;
  EXPECT_FALSE(writeFrom(dir.file("field.kml"), sampleTable(""), err));
  EXPECT_EQ(err, "orvidan-num: Chyba: soubor '" + dir.file("field.kml") +
                     "': neznamy format GIS pro zapis (pripony .gpkg, .shp, .geojson, .fgb)\n");
  // The extension is refused before anything is created, so the folder stays empty.
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(GisNames, TheWrittenExtensionsAndGdalsCsvPrefix) {
  EXPECT_TRUE(haveGis());
  // The extension counts in upper case too, and CSV: makes a GIS name of a file that would not be
  // one without it.
  for (const char* name : {"a.gpkg", "b/c.SHP", "d.geojson", "e.fgb", "CSV:f.csv"}) {
    EXPECT_TRUE(isGisName(name)) << name;
  }
  // The extension must end the last part of the path, with a dot before it: c.gpkg/d names a file
  // d in a folder, and gpkg has no extension.
  for (const char* name : {"a.csv", "b.num", "c.gpkg/d", "gpkg", "e.las"}) {
    EXPECT_FALSE(isGisName(name)) << name;
  }
}

}  // namespace
}  // namespace orvidan::num

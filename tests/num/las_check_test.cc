// The LAS reader and writer checked against code that shares nothing with
// them: laz-perf (a WASM LAS decoder, run under Node.js) reads the files the
// project writes, and the project reads files that a Python script builds
// with struct from the format's tables. Values are compared point by point,
// exactly. Without node and the npm package (npm ci in tests/las_check), or
// without Python, the tests that need them are skipped; CI installs both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "las_format.h"
#include "output_file.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::runProgram;
using orvidan::testing::ScratchDir;

const std::string kCheckDir = LAS_CHECK_DIR;

// A listing of a LAS file's points as print_las.js and make_las.py write it.
struct Listing {
  long long count = -1;
  int format = -1;
  int length = -1;
  std::string crs;
  std::string geoKeys;  // print_las.js only: "ID=VALUE ..."
  std::vector<std::string> extras;  // print_las.js only: the names of the extra doubles
  // x y, then the values of kListed (NaN: none), then the extra doubles.
  std::vector<std::vector<double>> rows;
};

// The attributes of a listing's line after X and Y, in its order.
const std::vector<std::string> kListed = {
    "z", "intensity", "return_number", "classification", "gps_time", "number_of_returns",
    "scan_direction", "edge_of_flight_line", "synthetic", "key_point", "withheld", "overlap",
    "scanner_channel", "user_data", "point_source_id"};

Listing parseListing(const std::string& text) {
  Listing listing;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  std::sscanf(line.c_str(), "count %lld format %d length %d", &listing.count, &listing.format,
              &listing.length);
  std::getline(lines, line);
  if (line.rfind("crs ", 0) == 0) listing.crs = line.substr(4);
  while (std::getline(lines, line)) {
    if (line.rfind("geokeys", 0) == 0) {
      listing.geoKeys = line.size() > 8 ? line.substr(8) : "";
      continue;
    }
    if (line.rfind("extra ", 0) == 0) {
      std::istringstream names(line.substr(6));
      for (std::string name; names >> name;) listing.extras.push_back(name);
      continue;
    }
    std::istringstream words(line);
    std::vector<double> row;
    for (std::string word; words >> word;) {
      row.push_back(word == "-" ? std::nan("") : std::strtod(word.c_str(), nullptr));
    }
    listing.rows.push_back(row);
  }
  return listing;
}

// The points of `path` as the project reads them, in the listing's order.
Listing projectListing(const std::string& path) {
  PointTable table;
  Listing listing;
  if (!readLas(path.c_str(), table)) return listing;
  listing.count = static_cast<long long>(table.xs.size());
  listing.crs = table.info.crsWkt;
  // Formats 0-5 have no overlap bit or scanner channel: attributes of those
  // names are extra doubles there (the format's number: byte 104).
  const bool modern = static_cast<unsigned char>(orvidan::testing::readFile(path).at(104)) >= 6;
  const std::vector<std::string>& names = table.info.attributes;
  std::vector<int> listed;
  std::vector<bool> isListed(names.size(), false);
  for (const std::string& name : kListed) {
    const auto at = std::find(names.begin(), names.end(), name);
    const bool inFields = modern || (name != "overlap" && name != "scanner_channel");
    listed.push_back(at == names.end() || !inFields ? -1 : static_cast<int>(at - names.begin()));
    if (listed.back() >= 0) isListed[static_cast<std::size_t>(listed.back())] = true;
  }
  for (std::size_t i = 0; i < table.xs.size(); ++i) {
    std::vector<double> row = {table.xs[i], table.ys[i]};
    for (const int a : listed) row.push_back(a < 0 ? std::nan("") : table.values[a][i]);
    for (std::size_t a = 0; a < names.size(); ++a) {
      if (!isListed[a]) row.push_back(table.values[a][i]);
    }
    listing.rows.push_back(row);
  }
  return listing;
}

bool haveLazPerf() {
  return std::string(NODE_PROGRAM).size() > 0 &&
         std::filesystem::exists(kCheckDir + "/node_modules/laz-perf/package.json");
}

Listing lazPerfListing(const std::string& path) {
  const auto run = runProgram(NODE_PROGRAM, {kCheckDir + "/print_las.js", path}, kCheckDir);
  EXPECT_EQ(run.status, 0) << run.err;
  return parseListing(run.out);
}

bool sameValue(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

void expectSamePoints(const Listing& expected, const Listing& actual, const std::string& what) {
  ASSERT_EQ(actual.rows.size(), expected.rows.size()) << what;
  for (std::size_t i = 0; i < expected.rows.size(); ++i) {
    ASSERT_EQ(actual.rows[i].size(), expected.rows[i].size()) << what << " point " << i;
    for (std::size_t v = 0; v < expected.rows[i].size(); ++v) {
      EXPECT_TRUE(sameValue(actual.rows[i][v], expected.rows[i][v]))
          << what << " point " << i << " value " << v << ": " << actual.rows[i][v] << " vs "
          << expected.rows[i][v];
    }
  }
}

// make_las.py's files in a scratch folder, with their names.
std::vector<std::string> independentFiles(const ScratchDir& scratch) {
  const auto run =
      runProgram(PYTHON3_PROGRAM, {kCheckDir + "/make_las.py", scratch.path()}, scratch.path());
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    if (entry.path().extension() == ".las") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool havePython() { return std::filesystem::exists(PYTHON3_PROGRAM); }

TEST(LasIndependent, TheProjectReadsFilesThatAnotherWriterMade) {
  if (!havePython()) GTEST_SKIP() << "no " << PYTHON3_PROGRAM;
  const ScratchDir scratch;
  const std::vector<std::string> names = independentFiles(scratch);
  EXPECT_EQ(names.size(), 8u);
  for (const std::string& name : names) {
    const Listing expected =
        parseListing(orvidan::testing::readFile(scratch.file(name + ".expected")));
    const Listing read = projectListing(scratch.file(name + ".las"));
    EXPECT_EQ(read.count, expected.count) << name;
    EXPECT_EQ(read.crs, expected.crs) << name;
    expectSamePoints(expected, read, name);
  }
}

TEST(LasIndependent, LazPerfAgreesWithTheOtherWriter) {
  if (!havePython()) GTEST_SKIP() << "no " << PYTHON3_PROGRAM;
  if (!haveLazPerf()) GTEST_SKIP() << "no node or laz-perf (npm ci in " << kCheckDir << ")";
  const ScratchDir scratch;
  for (const std::string& name : independentFiles(scratch)) {
    const Listing expected =
        parseListing(orvidan::testing::readFile(scratch.file(name + ".expected")));
    const Listing decoded = lazPerfListing(scratch.file(name + ".las"));
    EXPECT_EQ(decoded.count, expected.count) << name;
    EXPECT_EQ(decoded.format, expected.format) << name;
    EXPECT_EQ(decoded.length, expected.length) << name;
    expectSamePoints(expected, decoded, name);
  }
}

// A surveyed field: coordinates to the millimetre far from the origin, a
// few of them finer than the scale, heights, and a coordinate system.
PointTable surveyTable(int count, bool finerPoints) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<long long> millimetres(0, 2'000'000'000);
  PointTable table;
  SourceInfo info;
  info.attributes = {"z"};
  info.crsWkt = "PROJCS[\"S-JTSK / Krovak East North\",UNIT[\"metre\",1]]";
  table.begin(info);
  for (int i = 0; i < count; ++i) {
    // Each the double nearest to its decimal, as a text import gives it.
    double x = static_cast<double>(millimetres(random) - 700'000'000) / 1000;
    const double y = static_cast<double>(millimetres(random) / 10 - 120'000'000) / 100;
    const double z = static_cast<double>(millimetres(random) % 3'000'000 - 100'000) / 1000;
    if (finerPoints && i % 10 == 0) x += 0.0004;
    const double values[1] = {z};
    table.point(x, y, values);
  }
  return table;
}

void writeFileOf(const PointTable& table, int minor, const std::string& path,
                 std::int64_t& rounded) {
  OutputFile output;
  int error = 0;
  ASSERT_TRUE(output.open(path.c_str(), error));
  LasWriteOptions options;
  options.minorVersion = minor;
  ASSERT_TRUE(writeLas(table, options, output, rounded));
  ASSERT_TRUE(output.commit(error));
}

TEST(LasIndependent, LazPerfReadsWhatTheProjectWrites) {
  if (!haveLazPerf()) GTEST_SKIP() << "no node or laz-perf (npm ci in " << kCheckDir << ")";
  const ScratchDir scratch;
  for (const int minor : {4, 2}) {
    for (const bool finer : {false, true}) {
      const std::string what = "LAS 1." + std::to_string(minor) + (finer ? " rounded" : "");
      const std::string path = scratch.file("written.las");
      const PointTable table = surveyTable(2000, finer);
      std::int64_t rounded = -1;
      writeFileOf(table, minor, path, rounded);
      EXPECT_EQ(rounded, finer ? 200 : 0) << what;

      const Listing decoded = lazPerfListing(path);
      EXPECT_EQ(decoded.count, 2000) << what;
      EXPECT_EQ(decoded.format, minor == 4 ? 6 : 1) << what;
      EXPECT_EQ(decoded.crs, table.info.crsWkt) << what;
      // What laz-perf decodes is what the project reads back...
      expectSamePoints(projectListing(path), decoded, what);
      // ...and what it was given, to the last bits of a double (0.001 is no
      // binary fraction) where the writer did not round, to the scale where
      // it did.
      ASSERT_EQ(decoded.rows.size(), table.xs.size());
      for (std::size_t i = 0; i < table.xs.size(); ++i) {
        const double xError = std::fabs(decoded.rows[i][0] - table.xs[i]);
        if (finer && i % 10 == 0) {
          EXPECT_GT(xError, 0.0003) << what << " point " << i;
          EXPECT_LE(xError, 0.0005) << what << " point " << i;
        } else {
          EXPECT_LE(xError, 1e-9) << what << " point " << i;
        }
        EXPECT_NEAR(decoded.rows[i][1], table.ys[i], 1e-9) << what << " point " << i;
        EXPECT_NEAR(decoded.rows[i][2], table.values[0][i], 1e-12) << what << " point " << i;
      }
    }
  }
}

// The attributes of a table: the standard fields by name, rounded and held to
// their ranges (the codes and flags too, where the format has them), every
// other attribute as an extra double that laz-perf's records hold where the
// Extra Bytes record says and the project reads back by its name (cut to 32
// bytes).
TEST(LasIndependent, AttributesGoIntoTheStandardFieldsAndExtraBytes) {
  if (!haveLazPerf()) GTEST_SKIP() << "no node or laz-perf (npm ci in " << kCheckDir << ")";
  const ScratchDir scratch;
  const std::string longName = "mean_" + std::string(40, 'a');
  PointTable table;
  SourceInfo info;
  info.attributes = {"count", "z", "intensity", "return_number", "classification", "gps_time",
                     "chain", longName, "number_of_returns", "scan_direction",
                     "edge_of_flight_line", "synthetic", "key_point", "withheld", "overlap",
                     "scanner_channel", "user_data", "point_source_id"};
  table.begin(info);
  const double nan = std::nan("");
  const std::vector<std::vector<double>> rows = {
      {3, 10.5, 100.5, 2, 7, 0.25, 0, 1.5, 3, 1, 0, 1, 0, 1, 1, 2, 200, 65000},
      {1, -2, 70000, 20, 300, 1e9, 1, nan, 9, 0, 1, 0, 1, 0, 0, 5, 300, 70000},
      {5, 0, -3, nan, 2.5, -1.5, 2, -0.125, nan, 0.5, nan, 2, -1, 1, nan, 2.5, 2.5, 3.5},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) table.point(1000 + static_cast<double>(i), 2000, rows[i]);
  for (const int minor : {4, 2}) {
    const std::string what = "LAS 1." + std::to_string(minor);
    const std::string path = scratch.file("attributes.las");
    std::int64_t rounded = -1;
    ::testing::internal::CaptureStderr();
    writeFileOf(table, minor, path, rounded);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "orvidan-num: Varovani: LAS uchova jmena atributu nejvyse o 32 znacich; zkracena "
              "jsou: " + longName + "\n");
    const Listing decoded = lazPerfListing(path);
    // Format 1 has no overlap bit or scanner channel: those go as extras.
    std::vector<std::string> extras = {"count", "chain", longName.substr(0, 32)};
    if (minor == 2) extras.insert(extras.end(), {"overlap", "scanner_channel"});
    EXPECT_EQ(decoded.length, (minor == 4 ? 30 : 28) + 8 * static_cast<int>(extras.size()))
        << what;
    EXPECT_EQ(decoded.extras, extras) << what;
    // X Y Z intensity return classification GPS time, number of returns,
    // scan direction, edge, synthetic, key point, withheld, overlap, channel
    // (both only in 1.4), user data, point source ID, count, chain, the long
    // one (then in 1.2 the overlap and channel as given). Codes are rounded
    // half to even, NaN giving 0.
    const double most = minor == 4 ? 255 : 31;
    const double lastReturn = minor == 4 ? 15 : 7;
    const double returns = minor == 4 ? 9 : 7;
    const double off = minor == 4 ? 0 : nan;
    const double channel = minor == 4 ? 3 : nan;
    const double two = minor == 4 ? 2 : nan;
    Listing expected{
        3, 0, 0, "", "", {},
        {{1000, 2000, 10.5, 100, 2, 7, 0.25, 3, 1, 0, 1, 0, 1, minor == 4 ? 1 : nan, two, 200,
          65000, 3, 0, 1.5},
         {1001, 2000, -2, 65535, lastReturn, most, 1e9, returns, 0, 1, 0, 1, 0, off, channel, 255,
          65535, 1, 1, nan},
         {1002, 2000, 0, 0, 0, 2, -1.5, 0, 0, 0, 1, 0, 1, off, two, 2, 4, 5, 2, -0.125}}};
    if (minor == 2) {
      for (std::size_t i = 0; i < rows.size(); ++i) {
        expected.rows[i].insert(expected.rows[i].end(), {rows[i][14], rows[i][15]});
      }
    }
    expectSamePoints(expected, decoded, what);
    const Listing back = projectListing(path);
    expectSamePoints(decoded, back, what + " read back");
    PointTable read;
    ASSERT_TRUE(readLas(path.c_str(), read));
    std::vector<std::string> names = {"z", "intensity", "return_number", "classification",
                                      "gps_time", "number_of_returns", "scan_direction",
                                      "edge_of_flight_line", "synthetic", "key_point", "withheld"};
    if (minor == 4) names.insert(names.end(), {"overlap", "scanner_channel"});
    names.insert(names.end(), {"user_data", "point_source_id"});
    names.insert(names.end(), extras.begin(), extras.end());
    EXPECT_EQ(read.info.attributes, names);
  }
}

// orvidan-num as a whole: a text goes through a point file into LAS 1.4 and
// 1.2 with its system, and laz-perf finds the points and the system records.
// The 1.2 file keeps the EPSG code of the system in GeoTIFF keys; with GDAL
// in the build both keep its WKT (without, LAS 1.4 keeps no system: a code
// is no WKT).
TEST(LasIndependent, LazPerfReadsWhatTheProgramExportsFromText) {
  if (!haveLazPerf()) GTEST_SKIP() << "no node or laz-perf (npm ci in " << kCheckDir << ")";
  const ScratchDir scratch;
  orvidan::testing::writeFile(
      scratch.file("pts.txt"),
      "E N\n654321.125 5432100.25\n654000.5 5432000\n654100.001 5432050.5\n");
  const auto run = [&](const std::vector<std::string>& args) {
    const auto result = runProgram(ORVIDAN_NUM_PROGRAM, args, scratch.path());
    EXPECT_EQ(result.status, 0) << result.err;
    return result;
  };
  run({"import", "pts.txt", "field.num", "--crs", "EPSG:32633"});
  const std::string stored = orvidan::testing::readFile(scratch.file("field.num.prj"));
  const std::string wkt = stored.substr(0, stored.size() - 1);
  // X Y Z intensity return classification: no Z or attributes in a point file.
  const std::vector<std::vector<double>> rows = {{654321.125, 5432100.25, 0, 0, 1, 0},
                                                 {654000.5, 5432000, 0, 0, 1, 0},
                                                 {654100.001, 5432050.5, 0, 0, 1, 0}};
  for (const int minor : {4, 2}) {
    const std::string version = minor == 4 ? "1.4" : "1.2";
    const auto exported = run({"export", "field.num", "out.las", "--las-version", version});
    const std::string lost =
        "orvidan-num: Varovani: souradnicovy system 'EPSG:32633' neni WKT, jediny tvar, ktery "
        "LAS 1.4 pojme; soubor LAS se zapisuje bez nej (LAS 1.2 uchova kod EPSG v klicich "
        "GeoTIFF)\n";
    EXPECT_EQ(exported.err, (ORVIDAN_HAVE_GDAL || minor == 2 ? "" : lost) +
                                "orvidan-num: zapsany 3 body do 'out.las' (LAS " + version +
                                ", meritko 0.001), zaokrouhleno 0 bodu\n");
    const Listing decoded = lazPerfListing(scratch.file("out.las"));
    EXPECT_EQ(decoded.count, 3) << version;
    EXPECT_EQ(decoded.format, minor == 4 ? 6 : 1) << version;
    EXPECT_EQ(decoded.geoKeys, minor == 4 ? "" : "1024=1 3072=32633") << version;
    EXPECT_EQ(decoded.crs, ORVIDAN_HAVE_GDAL ? wkt : "") << version;
    if (ORVIDAN_HAVE_GDAL) {
      EXPECT_EQ(decoded.crs.rfind("PROJCS[\"WGS 84 / UTM zone 33N\"", 0), 0u) << version;
    }
    Listing expected;
    for (std::vector<double> row : rows) {
      row.push_back(0);  // GPS time: formats 1 and 6 both have it
      // One return of one; no flags, channel (1.4 only), user data or source.
      const double none = minor == 4 ? 0 : std::nan("");
      row.insert(row.end(), {1, 0, 0, 0, 0, 0, none, none, 0, 0});
      expected.rows.push_back(row);
    }
    expectSamePoints(expected, decoded, "LAS " + version);
  }
}

}  // namespace
}  // namespace orvidan::num

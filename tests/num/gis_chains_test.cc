// The chains of a trace as a second GIS layer, read back by GDAL's ogrinfo.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gis_format.h"
#include "point_stream.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::runProgram;
using orvidan::testing::ScratchDir;

// Five centroids in three chains: two, one and two records.
PointTable centroids() {
  PointTable table;
  SourceInfo info;
  info.attributes = {"count", "chain"};
  table.begin(info);
  // The columns are x, y, count and chain: the first two become the position, the last two the
  // attributes in the order named in info.attributes.
  const double rows[5][4] = {{0, 0, 3, 0}, {1, 0.5, 2, 0}, {5, 5, 1, 1}, {9, 1, 4, 2}, {10, 2, 1, 2}};
  for (const auto& row : rows) {
    const double values[2] = {row[2], row[3]};
    table.point(row[0], row[1], values);
  }
  return table;
}

TEST(GisChains, AGeoPackageHoldsEachChainOfTwoOrMoreAsALine) {
  ScratchDir dir;
  // Each restart is the index of a chain's first record, and the chain runs to the next restart or
  // the end: 0, 2 and 3 over five records give records 0-1, 2 and 3-4.
  const std::vector<std::int64_t> restarts = {0, 2, 3};
  ASSERT_TRUE(writeGisWithChains(dir.file("traced.gpkg").c_str(), centroids(), restarts));
  const auto layers = runProgram("ogrinfo", {"-ro", "-q", "traced.gpkg"}, dir.path());
  ASSERT_EQ(layers.status, 0) << layers.err;
  // The point layer takes the file's name without its extension, and the chain layer adds _chains
  // to it.
  EXPECT_NE(layers.out.find("traced (Point)"), std::string::npos) << layers.out;
  EXPECT_NE(layers.out.find("traced_chains (Line String)"), std::string::npos) << layers.out;
  const auto lines = runProgram("ogrinfo", {"-ro", "-q", "traced.gpkg", "traced_chains"}, dir.path());
  ASSERT_EQ(lines.status, 0) << lines.err;
  EXPECT_NE(lines.out.find("chain (Integer64) = 0\n  LINESTRING (0 0,1.0 0.5)"), std::string::npos)
      << lines.out;
  // A chain of one centroid is no line and is left out.
  EXPECT_EQ(lines.out.find("chain (Integer64) = 1\n"), std::string::npos) << lines.out;
  // The last chain keeps number 2 although chain 1 has no line, so the number is the chain's place
  // in restarts, not a count of the lines written.
  EXPECT_NE(lines.out.find("chain (Integer64) = 2\n  LINESTRING (9 1,10 2)"), std::string::npos);
}

TEST(GisChains, CountAndChainAreIntegerFieldsInEveryFormat) {
  for (const char* extension : {"gpkg", "shp", "geojson", "fgb"}) {
    ScratchDir dir;
    const std::string name = std::string("traced.") + extension;
    const std::vector<std::int64_t> restarts = {0, 2, 3};
    ::testing::internal::CaptureStderr();
    // What is captured here is dropped, because a format of one layer warns about the chains; the
    // test below checks that text.
    ASSERT_TRUE(writeGisWithChains(dir.file(name).c_str(), centroids(), restarts)) << extension;
    ::testing::internal::GetCapturedStderr();
    const auto info = runProgram("ogrinfo", {"-ro", "-so", name, "traced"}, dir.path());
    ASSERT_EQ(info.status, 0) << info.err;
    // The bracket after Integer matters: it rules out Integer64, the type that the chain layer
    // shows for its own chain field.
    EXPECT_NE(info.out.find("\ncount: Integer ("), std::string::npos) << extension << info.out;
    EXPECT_NE(info.out.find("\nchain: Integer ("), std::string::npos) << extension << info.out;
  }
  // A "count" that is not whole stays Real.
  ScratchDir dir;
  PointTable table;
  SourceInfo info;
  info.attributes = {"count"};
  table.begin(info);
  // One value with a fraction is enough to make the field Real, although it has the same name as
  // above.
  const double half[1] = {0.5};
  table.point(0, 0, half);
  ASSERT_TRUE(writeGis(dir.file("half.gpkg").c_str(), table));
  const auto listing = runProgram("ogrinfo", {"-ro", "-so", "half.gpkg", "half"}, dir.path());
  EXPECT_NE(listing.out.find("\ncount: Real ("), std::string::npos) << listing.out;
}

TEST(GisChains, AFormatOfOneLayerGetsThePointsAndAWarning) {
  ScratchDir dir;
  const std::vector<std::int64_t> restarts = {0, 2, 3};
  ::testing::internal::CaptureStderr();
  // The write still returns true: leaving out the chain layer is a warning, not a failure.
  ASSERT_TRUE(writeGisWithChains(dir.file("traced.geojson").c_str(), centroids(), restarts));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                "format GeoJSON uchova jen jednu vrstvu, retezce se nezapisi"),
            std::string::npos);
  const auto info = runProgram("ogrinfo", {"-ro", "-q", "traced.geojson"}, dir.path());
  EXPECT_NE(info.out.find("traced (Point)"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace orvidan::num

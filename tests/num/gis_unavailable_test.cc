// A build without GDAL says so for every GIS file, and still tells GIS names
// apart from the formats it has.
#include <gtest/gtest.h>

#include <string>

#include "gis_format.h"
#include "point_stream.h"

namespace orvidan::num {
namespace {

TEST(GisUnavailable, EveryUseSaysThatTheBuildHasNoGdal) {
  EXPECT_FALSE(haveGis());
  EXPECT_TRUE(isGisName("field.gpkg"));
  EXPECT_TRUE(isGisName("CSV:field.csv"));
  EXPECT_FALSE(isGisName("field.csv"));
  PointTable table;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(readGis("in.gpkg", nullptr, table));
  EXPECT_FALSE(writeGis("out.shp", table));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "orvidan-num: Chyba: soubor 'in.gpkg': tato sestava orvidan-num nema podporu GDAL "
            "pro formaty GIS\n"
            "orvidan-num: Chyba: soubor 'out.shp': tato sestava orvidan-num nema podporu GDAL "
            "pro formaty GIS\n");
}

// Without GDAL an EPSG code stays as it is, silently: it is still a system.
TEST(GisUnavailable, ACodeIsKeptAsItIs) {
  std::string wkt = "old";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(expandCrs("EPSG:32633", wkt), CrsExpansion::kept);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(wkt, "EPSG:32633");
}

}  // namespace
}  // namespace orvidan::num

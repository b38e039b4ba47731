/*
 * Checks summarizeField on small hand-made fields: the number of points, the least and greatest
 * finite x and y, and the tallies of NaN and infinite coordinates.
 */
#include "field_summary.h"

#include <gtest/gtest.h>

#include <limits>

#include "bits.h"

namespace orvidan::num {
namespace {

using testing::pointListOf;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

TEST(FieldSummary, OfAKnownField) {
  const PointList points = pointListOf({{2, 10}, {-1, 3}, {7, -4}, {0.5, 0}, {0, 1}});
  const FieldSummary summary = summarizeField(points);
  EXPECT_EQ(summary.points, 5);
  EXPECT_TRUE(summary.x.present);
  EXPECT_EQ(summary.x.least, -1);
  EXPECT_EQ(summary.x.greatest, 7);
  EXPECT_EQ(summary.y.least, -4);
  EXPECT_EQ(summary.y.greatest, 10);
  EXPECT_EQ(summary.nanValues, 0);
  EXPECT_EQ(summary.infiniteValues, 0);
}

TEST(FieldSummary, NanAndInfinitiesAreCountedAndKeptOutOfLimits) {
  // Each coordinate is judged on its own: the 5 beside a NaN x is still the greatest y. The NaNs
  // are one x and one y, the infinities two x and one y.
  const PointList points =
      pointListOf({{kNan, 5}, {3, kInf}, {-kInf, kNan}, {1, 2}, {1, -8}, {kInf, 0}});
  const FieldSummary summary = summarizeField(points);
  EXPECT_EQ(summary.nanValues, 2);
  EXPECT_EQ(summary.infiniteValues, 3);
  EXPECT_EQ(summary.x.least, 1);
  EXPECT_EQ(summary.x.greatest, 3);
  EXPECT_EQ(summary.y.least, -8);
  EXPECT_EQ(summary.y.greatest, 5);
}

TEST(FieldSummary, AnEmptyFieldHasNoLimits) {
  const FieldSummary summary = summarizeField(pointListOf({}));
  EXPECT_EQ(summary.points, 0);
  // With no points there is nothing to compare, so the absence of limits shows in present and not
  // in a special least or greatest.
  EXPECT_FALSE(summary.x.present);
  EXPECT_FALSE(summary.y.present);
}

}  // namespace
}  // namespace orvidan::num

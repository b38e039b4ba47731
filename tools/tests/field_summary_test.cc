/*
 * Checks summarizeField on fields small enough to work out by hand: the limits of either axis, the
 * counts of NaN and infinite coordinates, and the gaps between neighbours once X is sorted.
 * pointListOf builds the input, summarizeField fills a FieldSummary, and its members are compared
 * with the expected numbers only after the call is asserted to have succeeded.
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
  // Sorted X: -1, 0, 0.5, 2, 7: nearest gaps 1, 0.5, 0.5, 1.5, 5.
  const PointList points = pointListOf({{2, 10}, {-1, 3}, {7, -4}, {0.5, 0}, {0, 1}});
  FieldSummary summary;
  ASSERT_TRUE(summarizeField(points, summary));
  EXPECT_EQ(summary.points, 5);
  EXPECT_TRUE(summary.x.present);
  EXPECT_EQ(summary.x.least, -1);
  EXPECT_EQ(summary.x.greatest, 7);
  EXPECT_EQ(summary.y.least, -4);
  EXPECT_EQ(summary.y.greatest, 10);
  EXPECT_EQ(summary.nanValues, 0);
  EXPECT_EQ(summary.infiniteValues, 0);
  ASSERT_TRUE(summary.neighbourDistances);
  EXPECT_EQ(summary.smallestNeighbourDistance, 0.5);
  // In order the five gaps are 0.5, 0.5, 1, 1.5 and 5, so the third is the median.
  EXPECT_EQ(summary.medianNeighbourDistance, 1);
}

TEST(FieldSummary, EvenCountTakesTheLowerMiddleDistance) {
  // Sorted X: 0, 1, 4, 10: nearest gaps 1, 1, 3, 6; the middle two are 1 and 3.
  FieldSummary summary;
  ASSERT_TRUE(summarizeField(pointListOf({{10, 0}, {0, 0}, {4, 0}, {1, 0}}), summary));
  EXPECT_EQ(summary.smallestNeighbourDistance, 1);
  EXPECT_EQ(summary.medianNeighbourDistance, 1);
}

TEST(FieldSummary, NanAndInfinitiesAreCountedAndKeptOutOfLimitsAndDistances) {
  const PointList points =
      pointListOf({{kNan, 5}, {3, kInf}, {-kInf, kNan}, {1, 2}, {1, -8}, {kInf, 0}});
  FieldSummary summary;
  ASSERT_TRUE(summarizeField(points, summary));
  // NaN stands in the first X and the third Y, infinity in the second Y, the third X and the last
  // X. Coordinates are judged one by one: the first point has no usable X, yet its Y of 5 is the
  // greatest Y.
  EXPECT_EQ(summary.nanValues, 2);
  EXPECT_EQ(summary.infiniteValues, 3);
  EXPECT_EQ(summary.x.least, 1);
  EXPECT_EQ(summary.x.greatest, 3);
  EXPECT_EQ(summary.y.least, -8);
  EXPECT_EQ(summary.y.greatest, 5);
  // Finite X: 3, 1, 1 (a point with a finite X counts whatever its Y).
  ASSERT_TRUE(summary.neighbourDistances);
  EXPECT_EQ(summary.smallestNeighbourDistance, 0);
  EXPECT_EQ(summary.medianNeighbourDistance, 0);
}

TEST(FieldSummary, FewerThanTwoFiniteXsHaveNoDistances) {
  FieldSummary summary;
  ASSERT_TRUE(summarizeField(pointListOf({{1, 2}, {kNan, 3}}), summary));
  EXPECT_FALSE(summary.neighbourDistances);
  // The same summary is filled again, so the call must also clear what the field before it left
  // there, such as x.present.
  ASSERT_TRUE(summarizeField(pointListOf({}), summary));
  EXPECT_EQ(summary.points, 0);
  EXPECT_FALSE(summary.x.present);
  EXPECT_FALSE(summary.neighbourDistances);
}

TEST(FieldSummary, ADifferenceBeyondTheLargestDoubleIsInfinite) {
  const double most = std::numeric_limits<double>::max();
  FieldSummary summary;
  ASSERT_TRUE(summarizeField(pointListOf({{-most, 0}, {most, 0}}), summary));
  // The gap is twice the largest double, which overflows to infinity; the call still succeeds.
  EXPECT_EQ(summary.smallestNeighbourDistance, kInf);
}

}  // namespace
}  // namespace orvidan::num

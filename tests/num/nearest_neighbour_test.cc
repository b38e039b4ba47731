#include "nearest_neighbour.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bits.h"

namespace orvidan::num {
namespace {

using testing::pointListOf;
using Field = std::vector<std::pair<double, double>>;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The value at place ceil(q n) of the ascending values.
double nearestRank(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const auto rank = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(q * values.size())));
  return values[rank - 1];
}

std::vector<std::pair<double, double>> finitePoints(const Field& field, double yScale) {
  std::vector<std::pair<double, double>> kept;
  for (const auto& [x, y] : field) {
    if (std::isfinite(x) && std::isfinite(y * yScale)) kept.emplace_back(x, y * yScale);
  }
  return kept;
}

long double distance(const std::pair<double, double>& a, const std::pair<double, double>& b) {
  const long double dx = static_cast<long double>(a.first) - b.first;
  const long double dy = static_cast<long double>(a.second) - b.second;
  return std::sqrt(dx * dx + dy * dy);
}

// measureNeighbourDistances of `points`, which it reorders.
bool measureOf(PointList points, NeighbourDistances& distances) {
  return measureNeighbourDistances(points, distances);
}

// Every point's distance to its nearest other point, by comparing all pairs.
std::vector<double> bruteNearest(const Field& field) {
  const auto points = finitePoints(field, 1.0);
  std::vector<double> nearest;
  for (std::size_t i = 0; i < points.size(); ++i) {
    long double best = std::numeric_limits<long double>::infinity();
    for (std::size_t j = 0; j < points.size(); ++j) {
      if (j != i) best = std::min(best, distance(points[i], points[j]));
    }
    nearest.push_back(static_cast<double>(best));
  }
  return nearest;
}

// The fields the grid must get right: spreads that defeat a plain grid.
std::vector<std::pair<std::string, Field>> testFields() {
  std::mt19937_64 random(4242);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<std::pair<std::string, Field>> fields;
  Field uniform;
  for (int i = 0; i < 1500; ++i) uniform.emplace_back(unit(random), unit(random));
  fields.emplace_back("uniform", uniform);
  Field tracks;  // a diagonal profile and two horizontal ones, finely sampled
  for (int i = 0; i < 1500; ++i) {
    const double t = unit(random);
    if (i % 3 == 0) tracks.emplace_back(t * 1000, t * 1000);
    else tracks.emplace_back(t * 1000, i % 3 == 1 ? 10.0 : 10.5);
  }
  fields.emplace_back("tracks", tracks);
  Field clusters;  // tight clusters far apart, with duplicates and outliers
  for (int i = 0; i < 1500; ++i) {
    const double cx = (i % 7) * 1e6;
    clusters.emplace_back(cx + unit(random) * 1e-3, unit(random) * 1e-3);
    if (i % 50 == 0) clusters.push_back(clusters.back());
  }
  clusters.emplace_back(-3e9, 5e8);
  clusters.emplace_back(kNan, 0);
  clusters.emplace_back(1, kInf);
  fields.emplace_back("clusters", clusters);
  Field grid;
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 40; ++j) grid.emplace_back(i * 0.25, j * 0.25);
  }
  fields.emplace_back("grid", grid);
  Field huge;  // nearly the whole range of doubles
  const double most = std::numeric_limits<double>::max();
  for (int i = 0; i < 300; ++i) huge.emplace_back((unit(random) * 2 - 1) * most, unit(random));
  huge.emplace_back(0, 0);
  huge.emplace_back(1e-300, 0);
  fields.emplace_back("huge", huge);
  return fields;
}

TEST(NeighbourDistances, OfAKnownField) {
  // Nearest distances: 5, 1, 1, sqrt(65); ascending 1, 1, 5, 8.06.
  NeighbourDistances d;
  ASSERT_TRUE(measureOf(pointListOf({{0, 0}, {3, 4}, {3, 5}, {10, 0}}), d));
  ASSERT_TRUE(d.present);
  EXPECT_EQ(d.points, 4);
  EXPECT_EQ(d.smallest, 1);
  EXPECT_EQ(d.median, 1);
  EXPECT_EQ(d.percentile90, std::sqrt(65.0));
}

TEST(NeighbourDistances, AreTwoDimensionalNotAlongX) {
  // A column of points: along X alone every distance would be 0.
  Field column;
  for (int i = 0; i < 100; ++i) column.emplace_back(5.0, i * 2.0);
  NeighbourDistances d;
  ASSERT_TRUE(measureOf(pointListOf(column), d));
  EXPECT_EQ(d.smallest, 2);
  EXPECT_EQ(d.median, 2);
  EXPECT_EQ(d.percentile90, 2);
}

TEST(NeighbourDistances, MatchComparingAllPairs) {
  for (const auto& [name, field] : testFields()) {
    const std::vector<double> brute = bruteNearest(field);
    NeighbourDistances d;
    ASSERT_TRUE(measureOf(pointListOf(field), d)) << name;
    ASSERT_TRUE(d.present) << name;
    EXPECT_EQ(d.points, static_cast<std::int64_t>(brute.size())) << name;
    EXPECT_EQ(d.smallest, *std::min_element(brute.begin(), brute.end())) << name;
    EXPECT_EQ(d.median, nearestRank(brute, 0.5)) << name;
    EXPECT_EQ(d.percentile90, nearestRank(brute, 0.9)) << name;
  }
}

// The distances sort the field they measure: every point stays, bit for
// bit, those with a NaN or infinite coordinate last.
TEST(NeighbourDistances, SortTheFieldKeepingEveryPoint) {
  for (const auto& [name, field] : testFields()) {
    PointList points = pointListOf(field);
    NeighbourDistances d;
    ASSERT_TRUE(measureNeighbourDistances(points, d)) << name;
    ASSERT_EQ(points.count, static_cast<std::int64_t>(field.size())) << name;
    using Bits = std::pair<std::uint64_t, std::uint64_t>;
    const auto bits = [](double x, double y) {
      return Bits{std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(y)};
    };
    std::vector<Bits> before;
    std::vector<Bits> after;
    for (const auto& [x, y] : field) before.push_back(bits(x, y));
    for (const PlanarPoint& p : points) after.push_back(bits(p.x, p.y));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << name;
    const auto finite = static_cast<std::int64_t>(finitePoints(field, 1.0).size());
    for (std::int64_t i = 0; i < points.count; ++i) {
      const PlanarPoint& p = points.slots[i];
      EXPECT_EQ(std::isfinite(p.x) && std::isfinite(p.y), i < finite) << name << " place " << i;
    }
  }
}

TEST(NeighbourDistances, NeedTwoFinitePoints) {
  for (const Field& field : {Field{}, Field{{1, 2}}, Field{{1, 2}, {kNan, 3}, {4, -kInf}}}) {
    NeighbourDistances d;
    ASSERT_TRUE(measureOf(pointListOf(field), d));
    EXPECT_FALSE(d.present);
  }
  NeighbourDistances d;
  ASSERT_TRUE(measureOf(pointListOf({{7, 7}, {7, 7}}), d));
  EXPECT_EQ(d.percentile90, 0);
}

TEST(GatherRadii, MatchTheKthNearestInTheEllipseMetric) {
  // Below kGatherSamples points every point is a sample.
  for (const auto& [name, field] : testFields()) {
    for (const double cyd : {0.2, 1.0, 0.0, 7.0}) {
      const auto points = finitePoints(field, cyd);
      std::vector<double> reach[3];
      for (const auto& p : points) {
        std::vector<long double> all;
        for (const auto& q : points) all.push_back(distance(p, q));
        std::sort(all.begin(), all.end());
        for (int g = 0; g < 3; ++g) reach[g].push_back(static_cast<double>(all[kGatherSizes[g] - 1]));
      }
      GatherRadii radii;
      ASSERT_TRUE(measureGatherRadii(pointListOf(field), cyd, radii));
      ASSERT_TRUE(radii.present) << name;
      EXPECT_EQ(radii.cyd, cyd);
      for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(radii.rd[g], nearestRank(reach[g], 0.5)) << name << " cyd " << cyd << " k "
                                                           << kGatherSizes[g];
      }
    }
  }
}

TEST(GatherRadii, FollowTheDensityOfAUniformField) {
  // The point and k - 1 others: rd = sqrt((k - 1) cyd / (pi rho)); the
  // median of a Poisson count lies a third below its mean, the edges raise it.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Field field;
  const int n = 200'000;
  for (int i = 0; i < n; ++i) field.emplace_back(unit(random), unit(random));
  for (const double cyd : {0.2, 1.0}) {
    GatherRadii radii;
    ASSERT_TRUE(measureGatherRadii(pointListOf(field), cyd, radii));
    for (int g = 0; g < 3; ++g) {
      const double expected = std::sqrt((kGatherSizes[g] - 1) * cyd / (std::numbers::pi * n));
      EXPECT_NEAR(radii.rd[g] / expected, 1.0, 0.06) << "cyd " << cyd << " k " << kGatherSizes[g];
    }
  }
}

TEST(GatherRadii, NeedTwentyPoints) {
  Field field(19, {1.0, 2.0});
  GatherRadii radii;
  ASSERT_TRUE(measureGatherRadii(pointListOf(field), 0.2, radii));
  EXPECT_FALSE(radii.present);
  field.emplace_back(1.0, 2.0);
  ASSERT_TRUE(measureGatherRadii(pointListOf(field), 0.2, radii));
  ASSERT_TRUE(radii.present);
  EXPECT_EQ(radii.rd[2], 0);
}


// The searches run on the CPUs of the affinity mask, a run of points each:
// the figures are those of one CPU, bit for bit, on a field of tracks and
// clusters large enough for several threads (some points beyond the first
// rings, so that the wider rounds run too).
TEST(ParallelNeighbourSearches, GiveTheFiguresOfOneCpu) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Field field;
  for (int i = 0; i < 300000; ++i) {
    const double t = unit(random);
    field.emplace_back(i % 3 == 0 ? t * 100 : 50 + 0.01 * unit(random), i % 3 == 0 ? 0.0 : t);
  }
  for (int i = 0; i < 2000; ++i) field.emplace_back(200 + unit(random) * 1000, unit(random) * 1000);
  // The second measure gets the field as the first has sorted it.
  PointList points = pointListOf(field);
  NeighbourDistances many;
  ASSERT_TRUE(measureNeighbourDistances(points, many));
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  NeighbourDistances single;
  const bool measured = measureNeighbourDistances(points, single);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  ASSERT_TRUE(measured);
  EXPECT_EQ(testing::bitsOf(single.smallest, single.median),
            testing::bitsOf(many.smallest, many.median));
  EXPECT_EQ(testing::bitsOf(single.percentile90, 0), testing::bitsOf(many.percentile90, 0));
  EXPECT_EQ(single.points, many.points);
}

}  // namespace
}  // namespace orvidan::num

// The strips' plan: every cut, even or by count, keeps its strips in order,
// at least as tall as asked, finds each Y's strip by its bounds exactly, and
// gives bands that keep apart what the rules of the parallel sweep keep
// apart (strip_plan.h).
#include "strip_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace orvidan {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Case {
  std::string what;
  double low;
  double high;
  std::int64_t even;  // strips of a cut evenly; 0 for a cut by count
  double least;       // for a cut by count
  std::int64_t most;
  // The share of the points in each cell, for a cut by count: the points
  // pile up in the cells where dense(cell) is true.
  bool (*dense)(std::int64_t cell);
};

bool none(std::int64_t) { return false; }
bool threeBands(std::int64_t cell) {
  return (cell > 1000 && cell < 1100) || (cell > 2500 && cell < 2520) || cell > 4000;
}
bool oneCell(std::int64_t cell) { return cell == 77; }

void expectApart(const GatherBand& below, const GatherBand& above, const std::string& what) {
  EXPECT_LT(below.high, above.low) << what;
}

void checkPlan(const StripPlan& plan, const Case& c) {
  const std::int64_t n = plan.count();
  ASSERT_GE(n, 1) << c.what;
  EXPECT_EQ(plan.bound(0), c.low) << c.what;
  EXPECT_EQ(plan.bound(n), c.high) << c.what;
  if (c.even > 0) {
    EXPECT_EQ(n, c.even) << c.what;
  }
  if (c.even == 0) {
    EXPECT_LE(n, c.most) << c.what;
  }
  for (std::int64_t s = 0; s < n; ++s) {
    const std::string what = c.what + ", strip " + std::to_string(s);
    ASSERT_LT(plan.bound(s), plan.bound(s + 1)) << what;
    if (c.even == 0 && n > 1) {
      EXPECT_GE(plan.bound(s + 1) - plan.bound(s), c.least) << what;
    }
    // Each Y finds its strip by the bounds, at them and just below them.
    EXPECT_EQ(plan.stripOf(plan.bound(s)), s) << what;
    if (s > 0) {
      EXPECT_EQ(plan.stripOf(std::nextafter(plan.bound(s), -kInfinity)), s - 1) << what;
    }
    const GatherBand band = plan.band(s, 1);
    const GatherBand wide = plan.wideBand(s, 1);
    EXPECT_LE(band.low, plan.bound(s)) << what << ": its band holds it";
    EXPECT_GE(band.high, plan.bound(s + 1)) << what << ": its band holds it";
    EXPECT_LE(wide.low, band.low) << what << ": its wide band holds its band";
    EXPECT_GE(wide.high, band.high) << what << ": its wide band holds its band";
    if (s + 2 < n) expectApart(band, plan.band(s + 2, 1), what + ", bands two apart");
    if (s + 4 < n) expectApart(wide, plan.wideBand(s + 4, 1), what + ", wide bands four apart");
    if (s + 3 < n) {
      expectApart(band, plan.wideBand(s + 3, 1), what + ", band and wide band three apart");
      expectApart(wide, plan.band(s + 3, 1), what + ", wide band and band three apart");
    }
    // Its points lie in no band of the strips two away, nor in the wide
    // bands of those three away.
    if (s + 2 < n) {
      EXPECT_GE(plan.band(s + 2, 1).low, plan.bound(s + 1)) << what;
    }
    if (s >= 2) {
      EXPECT_LT(plan.band(s - 2, 1).high, plan.bound(s)) << what;
    }
    if (s + 3 < n) {
      EXPECT_GE(plan.wideBand(s + 3, 1).low, plan.bound(s + 1)) << what;
    }
    if (s >= 3) {
      EXPECT_LT(plan.wideBand(s - 3, 1).high, plan.bound(s)) << what;
    }
  }
  std::mt19937_64 random(7);
  for (int k = 0; k < 2000; ++k) {
    const double y = c.low + (c.high - c.low) * static_cast<double>(random() >> 11) * 0x1.0p-53;
    const std::int64_t s = plan.stripOf(y);
    ASSERT_TRUE(s >= 0 && s < n) << c.what;
    EXPECT_TRUE(plan.bound(s) <= y && (y < plan.bound(s + 1) || s + 1 == n)) << c.what << ", " << y;
  }
  EXPECT_EQ(plan.stripOf(c.high), n - 1) << c.what;
}

TEST(StripPlan, CutsKeepStripsInOrderAndTheirBandsApart) {
  const Case cases[] = {
      {"seven even strips", 0.0, 1.0, 7, 0.0, 0, none},
      {"one even strip", -3.0, 5.0, 1, 0.0, 0, none},
      {"even strips far from the origin", 1e15, 1e15 + 1e8, 40, 0.0, 0, none},
      {"by count, evenly spread", 0.0, 1.0, 0, 0.01, 48, none},
      {"by count, strips as tall as the least", -500.0, -20.0, 0, 10.0, 112, none},
      {"by count, three dense bands", 0.0, 162.0, 0, 0.16, 112, threeBands},
      {"by count, everything in one cell", 0.0, 4096.0, 0, 3.0, 30, oneCell},
      {"by count, taller than half the range", 0.0, 1.0, 0, 0.6, 20, none},
  };
  for (const Case& c : cases) {
    StripPlan plan;
    ASSERT_TRUE(plan.setRange(c.low, c.high)) << c.what;
    if (c.even > 0) {
      ASSERT_TRUE(plan.cutEvenly(c.even)) << c.what;
    } else {
      std::vector<std::int64_t> points(StripPlan::kCells);
      for (std::int64_t cell = 0; cell < StripPlan::kCells; ++cell) {
        points[static_cast<std::size_t>(cell)] = c.dense(cell) ? 1000 : 10;
      }
      ASSERT_TRUE(plan.cutByCount(points.data(), c.least, c.most)) << c.what;
      if (c.dense == none) {
        // Evenly spread points make as many strips as the least height
        // allows, of about one share each, or one fewer where strips of
        // whole cells cannot all be that tall.
        const double fit = std::floor((c.high - c.low) / c.least);
        const std::int64_t wanted = fit >= static_cast<double>(c.most) ? c.most
                                    : fit >= 1.0 ? static_cast<std::int64_t>(fit)
                                                 : 1;
        EXPECT_GE(plan.count(), wanted - 1) << c.what;
        EXPECT_LE(plan.count(), wanted) << c.what;
      }
    }
    checkPlan(plan, c);
  }
}

// Strips thinner than the rounding near their Y allows are refused.
TEST(StripPlan, RefusesStripsTooThinForTheirBands) {
  StripPlan plan;
  ASSERT_TRUE(plan.setRange(1e15, 1e15 + 64.0));
  EXPECT_FALSE(plan.cutEvenly(8));
  ASSERT_TRUE(plan.setRange(0.0, 1.0));
  EXPECT_TRUE(plan.cutEvenly(8));
}

}  // namespace
}  // namespace orvidan

/*
 * Checks that the reference and the indexed tracer give the same expected sweep results on small
 * hand-made fields. Each typed test goes through traceWith, which builds a fresh tracer, sweeps it
 * to the end and collects records, limits and counts in a TraceRun. Expected values are written
 * out, so both tracers are held to fixed answers and not merely to each other.
 */
#include "sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "trace_run.h"
#include "indexed_tracer.h"
#include "reference_tracer.h"

namespace orvidan {
namespace {

using testing::Point;
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct SweepCase {
  const char* name;
  std::vector<Point> field;
  double rd;
  double cyd;
  std::vector<Point> records;
  std::int64_t untraced;
  std::int64_t islets;
  bool intervalLeft = false;
};

// In the first case (0,0) and (0.5,1) average to (0.25,0.5), and (3,0) and (4,0) to (3.5,0);
// (3.5,4) is the one untraced point.
const SweepCase kSweepCases[] = {
    {"WorkedExample", {{0, 0}, {0.5, 1}, {3, 0}, {3.5, 4}, {4, 0}}, 1, 0.5,
     {{0.25, 0.5}, {3.5, 0}}, 1, 1},
    {"SinglePoint", {{1, 2}}, 0.02, 0.2, {{1, 2}}, 0, 0},
    {"EqualityContinuesTheSweep", {{3, 3}, {2, 2}}, 1, 1, {{2, 2}, {3, 3}}, 0, 1},
    {"ZeroRadiusEndsWhenNothingIsLeft", {{0, 0}, {0, 5}}, 0, 0.2, {{0, 0}, {0, 5}}, 0, 2},
    {"LowestIndexedNanXEndsAtOnce", {{kNan, 0}, {1, 1}, {2, 2}}, 1, 1, {}, 3, 1},
    {"InfiniteRestartPointEndsTheSweep", {{0, 0}, {kInf, 0}}, 0.5, 1, {{0, 0}}, 1, 2},
    {"NanYRestartLeavesAnInterval", {{0, kNan}, {5, 0}}, 0.02, 0.2, {}, 2, 1, true},
    {"AllPointsIdentical", {{7, 7}, {7, 7}, {7, 7}}, 0, 1, {{7, 7}}, 0, 1},
};

template <class Tracer>
class SweepTest : public ::testing::Test {};

using Tracers = ::testing::Types<ReferenceTracer, IndexedTracer>;
TYPED_TEST_SUITE(SweepTest, Tracers);

TYPED_TEST(SweepTest, TracesTheCaseTable) {
  for (const SweepCase& c : kSweepCases) {
    SCOPED_TRACE(c.name);
    const testing::TraceRun run = testing::traceWith<TypeParam>(c.field, c.rd, c.cyd);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(run.records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_TRUE(testing::sameBits(run.records[i].first, c.records[i].first)) << i;
      EXPECT_TRUE(testing::sameBits(run.records[i].second, c.records[i].second)) << i;
    }
    EXPECT_EQ(run.untraced, c.untraced);
    EXPECT_EQ(run.outcome.progress.islets, c.islets);
    EXPECT_EQ(run.outcome.intervalLeft, c.intervalLeft);
  }
}

TYPED_TEST(SweepTest, ReportsLimitsOfTheFirstExtentAndTheUntracedInterval) {
  const testing::TraceRun run =
      testing::traceWith<TypeParam>({{0, kNan}, {5, 0}, {-0.0, 1}}, 0.02, 0.2);
  // The field holds both 0 and -0.0, which compare equal; only the bit comparison requires
  // positive zero.
  EXPECT_TRUE(testing::sameBits(run.minX, 0.0));
  EXPECT_EQ(run.maxX, 5.0);
  ASSERT_TRUE(run.outcome.intervalLeft);
  // The interval starts one rd past the point at X 0, 0 + 0.02, and ends at the point at X 5.
  EXPECT_EQ(run.outcome.intervalFrom, 0.02);
  EXPECT_EQ(run.outcome.intervalTo, 5.0);
}

}  // namespace
}  // namespace orvidan

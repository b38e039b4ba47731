/*
 * Checks how findExtent picks the indices of the smallest and largest x among active points. Table
 * cases pin down ties, signed zeros, NaN and infinities, each run on its own copy of the flags. A
 * separate test covers a field with no active point, where the call returns false and the caller's
 * indices must survive.
 */
#include "extent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvidan {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ExtentCase {
  const char* name;
  std::vector<double> xs;
  std::vector<std::int32_t> active;  // empty: all active
  std::int64_t minIndex;
  std::int64_t maxIndex;
};

// GoogleTest finds this overload by argument type and shows the case name in failures.
void PrintTo(const ExtentCase& c, std::ostream* os) { *os << c.name; }

class FindExtentTable : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(FindExtentTable, FindsLeftmostAndRightmostActivePoint) {
  const ExtentCase& c = GetParam();
  std::vector<std::int32_t> active = c.active;
  if (active.empty()) active.assign(c.xs.size(), 1);
  // No valid index is negative, so an output that was never written fails the comparison.
  std::int64_t minIndex = -7;
  std::int64_t maxIndex = -7;
  ASSERT_TRUE(findExtent(minIndex, maxIndex, c.xs.data(), active.data(),
                         static_cast<std::int64_t>(c.xs.size())));
  EXPECT_EQ(minIndex, c.minIndex);
  EXPECT_EQ(maxIndex, c.maxIndex);
}

// The NaN rows fit a scan that starts both indices at the first active point and moves them only
// on a strict comparison: a leading NaN is never replaced, a later one never wins. Strictness also
// settles ties, so 3, 1, 1, 5, 5 gives 1 and 3.
INSTANTIATE_TEST_SUITE_P(
    Fields, FindExtentTable,
    ::testing::Values(
        ExtentCase{"TiesGoToLowestIndex", {3, 1, 1, 5, 5}, {}, 1, 3},
        ExtentCase{"SingleActiveAmongAbsorbed", {-9, 4, 99}, {0, 1, 0}, 1, 1},
        ExtentCase{"EqualXDifferentY", {2, 2}, {}, 0, 0},
        ExtentCase{"NegativeZeroEqualsPositiveZero", {0.0, -0.0, 0.0}, {}, 0, 0},
        ExtentCase{"NegativeZeroFirstStays", {-0.0, 0.0}, {}, 0, 0},
        ExtentCase{"LowestActiveNanHoldsBoth", {5, kNan, -1, 7}, {0, 1, 1, 1}, 1, 1},
        ExtentCase{"LaterNanIgnored", {4, kNan, 2, 8, kNan}, {}, 2, 3},
        ExtentCase{"InfinitiesAreOrdinary", {0, kInf, -kInf, 1}, {}, 2, 1},
        ExtentCase{"AbsorbedExtremesIgnored", {-100, 1, 2, 100}, {0, 1, 1, 0}, 1, 2}),
    [](const ::testing::TestParamInfo<ExtentCase>& param) { return param.param.name; });

TEST(FindExtent, NoActivePointLeavesIndicesAndReadsNothingBeyondCount) {
  const std::vector<double> xs{1, 2};
  // Reading the third flag would make a point look active and turn the result true.
  const std::vector<std::int32_t> active{0, 0, 1};  // the third flag lies past count
  std::int64_t minIndex = 5;
  std::int64_t maxIndex = 6;
  EXPECT_FALSE(findExtent(minIndex, maxIndex, xs.data(), active.data(), 2));
  EXPECT_EQ(minIndex, 5);
  EXPECT_EQ(maxIndex, 6);
}

}  // namespace
}  // namespace orvidan

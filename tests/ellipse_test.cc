/*
 * Checks the point-in-ellipse predicate and the gathering step built around the same ellipse
 * parameters. A table of cases drives the predicate through boundary, degenerate, huge and
 * non-finite inputs. The gathering tests fill parallel arrays through a fixture, then check the
 * return value, the centroid and the activity flags together, with exact equality because the
 * rounding itself is under test.
 */
#include "ellipse.h"
#include "ellipse_gather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace orvidan {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct EllipseCase {
  // Also becomes the suffix of the generated test name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  double rd, cyd, posX, posY, x, y;
  bool inside;
};

void PrintTo(const EllipseCase& c, std::ostream* os) { *os << c.name; }

class InsideTracingEllipse : public ::testing::TestWithParam<EllipseCase> {};

TEST_P(InsideTracingEllipse, DecidesInDoubleExtendedArithmetic) {
  const EllipseCase& c = GetParam();
  EXPECT_EQ(insideTracingEllipse(c.rd, c.cyd, c.posX, c.posY, c.x, c.y), c.inside);
}

// cyd scales the Y difference before squaring: with rd 1 and cyd 0.5, a point 2 above the centre
// gives (0.5 * 2)^2 = 1 and is still inside. The huge cases need the wider exponent range: 1e308
// squared is infinite in double.
INSTANTIATE_TEST_SUITE_P(
    Points, InsideTracingEllipse,
    ::testing::Values(
        // Plain double arithmetic would put these two exactly on the ellipse.
        EllipseCase{"ThreeFourFiveJustOutside", 0.5, 1, 0, 0, 0.3, 0.4, false},
        EllipseCase{"SixEightTenJustOutside", 1, 1, 0, 0, 0.6, 0.8, false},
        EllipseCase{"ExactlyOnEllipseIsInside", 1, 0.5, 3, 0, 4, 0, true},
        EllipseCase{"BeyondStretchedYAxis", 1, 0.5, 3, 0, 3.5, 4, false},
        EllipseCase{"OnStretchedYAxis", 1, 0.5, 3, 0, 3, 2, true},
        EllipseCase{"ZeroCydIsAVerticalStrip", 1, 0, 0, 0, -1, 1e300, true},
        EllipseCase{"ZeroCydStripIsBoundedInX", 1, 0, 0, 0, 1.0000000000000002, 0, false},
        EllipseCase{"ZeroRadiusTakesCoincidentPoint", 0, 0.2, 2, 3, 2, 3, true},
        EllipseCase{"ZeroRadiusRejectsNeighbour", 0, 0.2, 2, 3, 2, 3.0000000000000004, false},
        EllipseCase{"HugeDifferencesDoNotOverflow", 1e308, 1e308, -1e308, -1e308, 1e308, 1e308,
                    false},
        EllipseCase{"HugeRadiusCoversHugeDistance", 1e308, 1, -5e307, 0, 5e307, 0, true},
        EllipseCase{"NanCoordinateNeverInside", 1e300, 1, 0, 0, kNan, 0, false},
        EllipseCase{"NanPositionNeverInside", 1e300, 1, 0, kNan, 0, 0, false},
        EllipseCase{"InfiniteCoordinateNeverInside", 1e300, 1, 0, 0, HUGE_VAL, 0, false}),
    [](const ::testing::TestParamInfo<EllipseCase>& param) { return param.param.name; });

class GatherEllipseTest : public ::testing::Test {
 protected:
  void add(double x, double y, std::int32_t flag = 1) {
    xs_.push_back(x);
    ys_.push_back(y);
    active_.push_back(flag);
  }
  int gather(double rd, double cyd, double posX, double posY) {
    return gatherEllipse(rd, cyd, posX, posY, centroidX_, centroidY_, xs_.data(), ys_.data(),
                         active_.data(), static_cast<std::int64_t>(xs_.size()));
  }
  std::vector<double> xs_, ys_;
  std::vector<std::int32_t> active_;
  // Differs from every centroid expected below, so a passing check shows that gather stored a
  // value.
  double centroidX_ = -1;
  double centroidY_ = -1;
};

TEST_F(GatherEllipseTest, CentroidSumsRoundToDoubleAfterEachAddition) {
  for (int i = 0; i < 3; ++i) add(0.1, 0);
  EXPECT_EQ(gather(0.02, 0.2, 0.1, 0), 1);
  // In double, 0.1 + 0.1 + 0.1 gives 0.30000000000000004, and a third of that is one step above
  // 0.1.
  EXPECT_EQ(centroidX_, std::nextafter(0.1, 1.0));
  EXPECT_EQ(centroidY_, 0.0);
  EXPECT_EQ(active_, (std::vector<std::int32_t>{0, 0, 0}));
}

TEST_F(GatherEllipseTest, AbsorbsOnlyActivePointsInsideAndKeepsCentroidWhenEmpty) {
  add(0, 0, 0);  // absorbed, at the position itself
  add(0.5, 1);
  add(3, 3);
  EXPECT_EQ(gather(1, 0.5, 0, 0), 1);
  EXPECT_EQ(centroidX_, 0.5);
  EXPECT_EQ(centroidY_, 1.0);
  EXPECT_EQ(active_, (std::vector<std::int32_t>{0, 0, 1}));
  // The first call cleared the flag of (0.5, 1), and (3, 3) lies outside, so nothing is left to
  // gather.
  EXPECT_EQ(gather(1, 0.5, 0, 0), 0);
  EXPECT_EQ(centroidX_, 0.5);
  EXPECT_EQ(active_, (std::vector<std::int32_t>{0, 0, 1}));
}

}  // namespace
}  // namespace orvidan

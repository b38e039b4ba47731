/*
 * Checks plots from the numbers up to the pixels. framePlot turns the input and trace points into
 * a frame, ticksOf and tickLabel make the axis marks, and writeSvgPlot draws into a sink with that
 * same frame. The SVG text is checked by counting its elements; the last tests hand it to xmllint
 * and rsvg-convert and look up colours at the pixels the frame gives for known points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "program_run.h"
#include "plot_frame.h"
#include "svg_plot.h"
#include "bits.h"
#include "string_sink.h"
#include "png_picture.h"

namespace orvidan::num {
namespace {

using orvidan::testing::runProgram;
using orvidan::testing::ScratchDir;
using orvidan::testing::writeFile;
using testing::pointListOf;
using testing::StringSink;
using testing::Picture;
using testing::decodePng;
using testing::isRed;
using testing::isGrey;
using testing::isReddish;
using testing::isWhite;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  // The search goes on one character after each hit, so overlapping hits count too: "aa" is found
  // twice in "aaa".
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

// The frame is computed from the same lists that are drawn. A failed write is recorded as a test
// failure, but the text so far is still returned.
std::string svgOf(const PointList& input, const PointList& trace, bool equalScale = true) {
  StringSink svg;
  EXPECT_TRUE(writeSvgPlot(input, trace, framePlot(input, trace, equalScale), svg));
  return svg.text;
}

TEST(FramePlot, EqualScaleGivesOneUnitOnePixelLengthOnBothAxes) {
  const PointList input = pointListOf({{0, 0}, {10, 3}});
  const PlotFrame frame = framePlot(input, PointList(), true);
  // Rows grow downwards while y grows upwards, hence the swapped order in the second difference.
  EXPECT_DOUBLE_EQ(frame.columnOf(1) - frame.columnOf(0), frame.rowOf(0) - frame.rowOf(1));
  // In proportion the height would be 720 * 3 / 10 = 216, which is less than a third of the width,
  // so the lower limit of 240 applies.
  EXPECT_DOUBLE_EQ(frame.areaWidth, 720);
  // A field ten times wider than high keeps a third of the width as height.
  EXPECT_DOUBLE_EQ(frame.areaHeight, 240);
  for (const PlanarPoint& p : input) {
    EXPECT_GT(frame.columnOf(p.x), frame.areaLeft);
    EXPECT_LT(frame.columnOf(p.x), frame.areaLeft + frame.areaWidth);
    EXPECT_GT(frame.rowOf(p.y), frame.areaTop);
    EXPECT_LT(frame.rowOf(p.y), frame.areaTop + frame.areaHeight);
  }
}

TEST(FramePlot, StretchFillsTheSquareOnEachAxis) {
  const PlotFrame frame = framePlot(pointListOf({{0, 0}, {10, 3}}), PointList(), false);
  EXPECT_DOUBLE_EQ(frame.areaWidth, 720);
  EXPECT_DOUBLE_EQ(frame.areaHeight, 720);
  // The range is 4 percent longer than the data, so the span of 3 covers 720 / 1.04, about 692.3
  // of the 720 pixels.
  EXPECT_NEAR(frame.rowOf(0) - frame.rowOf(3), 720 / 1.04, 1e-9);
}

TEST(FramePlot, TheTraceWidensTheFrameAndOddValuesDoNot) {
  // A point with one odd coordinate is left out whole: neither the 50 beside the NaN nor the 2
  // beside the infinity may widen the y range, which the last check shows.
  const PointList input = pointListOf({{0, 0}, {1, 1}, {kNan, 50}, {kInf, 2}});
  const PointList trace = pointListOf({{-4, -4}});
  const PlotFrame frame = framePlot(input, trace, true);
  EXPECT_LT(frame.x.least, -4);
  EXPECT_GT(frame.x.greatest, 1);
  EXPECT_LT(frame.x.greatest, 2);
  EXPECT_LT(frame.y.greatest, 2);
}

TEST(FramePlot, DegenerateFieldsStillHaveRanges) {
  // Without any point there is nothing to measure, and the range falls back to exactly 0 to 1,
  // with no margin added.
  const PlotFrame none = framePlot(PointList(), PointList(), true);
  EXPECT_EQ(none.x.least, 0);
  EXPECT_EQ(none.x.greatest, 1);
  // The margin around a single value has to grow with the value: 1e300 + 1 rounds back to 1e300,
  // so a fixed margin would leave a range of no width.
  const PlotFrame single = framePlot(pointListOf({{5, 1e300}}), PointList(), true);
  EXPECT_LT(single.x.least, 5);
  EXPECT_GT(single.x.greatest, 5);
  EXPECT_LT(single.y.least, 1e300);
  EXPECT_GT(single.y.greatest, 1e300);
  const double most = std::numeric_limits<double>::max();
  // Greatest minus least overflows to infinity here, so the scaling must get by without that
  // difference; 0 still has to land in the middle.
  const PlotFrame widest = framePlot(pointListOf({{-most, -most}, {most, most}}), PointList(), true);
  EXPECT_TRUE(std::isfinite(widest.columnOf(most)));
  EXPECT_NEAR(widest.columnOf(0), widest.areaLeft + widest.areaWidth / 2, 1e-9);
}

// A range and the ticks expected in it. first and last count steps and are not positions: step 10
// with 100 and 106 means ticks from 1000 to 1060.
struct TickCase {
  double least;
  double greatest;
  double step;
  double first;
  double last;
};

void PrintTo(const TickCase& c, std::ostream* out) { *out << c.least << " .. " << c.greatest; }

class Ticks : public ::testing::TestWithParam<TickCase> {};

TEST_P(Ticks, AreRoundMultiplesInsideTheRange) {
  const TickCase& c = GetParam();
  const AxisTicks ticks = ticksOf(AxisRange{c.least, c.greatest});
  // The step is compared with a few ulps of tolerance, as a value like 5e-10 may come out of a
  // calculation; the counts must match exactly.
  EXPECT_DOUBLE_EQ(ticks.step, c.step);
  EXPECT_EQ(ticks.first, c.first);
  EXPECT_EQ(ticks.last, c.last);
}

// A tick on the end of the range counts as inside, as 25 does with step 5. Otherwise the count is
// cut towards the range: 2.7e-9 / 5e-10 is 5.4, which gives 5, and 3.1 / 2 gives 1. The last two
// cases have spans beyond the largest double.
INSTANTIATE_TEST_SUITE_P(Ranges, Ticks,
                         ::testing::Values(TickCase{-0.2, 10.2, 2, 0, 5},
                                           TickCase{0, 1, 0.2, 0, 5},
                                           TickCase{-3.1, 3.1, 2, -1, 1},
                                           TickCase{0, 25, 5, 0, 5},
                                           TickCase{1000, 1060, 10, 100, 106},
                                           TickCase{0, 2.7e-9, 5e-10, 0, 5},
                                           TickCase{-1.04e308, 1.04e308, 5e307, -2, 2},
                                           TickCase{-std::numeric_limits<double>::max(),
                                                    std::numeric_limits<double>::max(), 1e308,
                                                    -1, 1}));

TEST(TickLabel, ShowsJustTheDecimalsOfTheStep) {
  char label[40] = {};
  const auto shown = [&label](double value, int exponent) {
    // The returned length bounds the text, and the copy lets the next call reuse the buffer.
    return std::string(label, static_cast<std::size_t>(tickLabel(value, exponent, label)));
  };
  // 3 * 0.1 is 0.30000000000000004 as a double; the step's exponent of -1 limits the label to one
  // decimal.
  EXPECT_EQ(shown(3 * 0.1, -1), "0.3");
  // A negative zero loses its sign, so that the tick at the origin does not read "-0.0".
  EXPECT_EQ(shown(-0.0, -1), "0.0");
  EXPECT_EQ(shown(-0.0, 0), "0");
  EXPECT_EQ(shown(2000, 3), "2000");
  // In exponent form the decimals are the distance between the two exponents: -9 less -10 leaves
  // one, the 5.
  EXPECT_EQ(shown(-2.5e-9, -10), "-2.5e-09");
  EXPECT_EQ(shown(4e12, 12), "4e+12");
  EXPECT_EQ(shown(0.0, 308), "0");  // the middle tick of a field across +-1.7e308
  EXPECT_EQ(shown(-0.0, -10), "0");
}

TEST(SvgPlot, DrawsADotPerPointAndOneLineForTheTrace) {
  const std::string svg = svgOf(pointListOf({{0, 0}, {1, 2}, {2, 1}, {kNan, 1}, {3, kInf}}),
                                pointListOf({{0.5, 1}, {1.5, 1.5}}));
  // Three finite input points and two trace points; the points with a NaN or an infinity get no
  // dot.
  EXPECT_EQ(occurrences(svg, "<circle"), 5u);
  EXPECT_EQ(occurrences(svg, "<polyline"), 1u);
  EXPECT_EQ(occurrences(svg, "<g fill=\"#808080\">"), 1u);
  EXPECT_EQ(occurrences(svg, "<g fill=\"#d00000\">"), 1u);
  EXPECT_EQ(occurrences(svg, "<rect"), 2u);  // background and plot area
}

TEST(SvgPlot, WithoutTraceDrawsNoRed) {
  const std::string svg = svgOf(pointListOf({{0, 0}, {1, 2}}), PointList());
  EXPECT_EQ(occurrences(svg, "<circle"), 2u);
  EXPECT_EQ(occurrences(svg, "<polyline"), 0u);
  EXPECT_EQ(occurrences(svg, "#d00000"), 0u);
}

TEST(SvgPlot, ALargeFieldBecomesDensityCellsOfBoundedSize) {
  std::vector<std::pair<double, double>> many;
  // The <= makes one point more than the limit, the smallest field that is drawn as cells.
  for (std::int64_t i = 0; i <= kMostDrawnPoints; ++i) {
    many.emplace_back(static_cast<double>(i % 1000), static_cast<double>(i / 1000));
  }
  const std::string svg = svgOf(pointListOf(many), pointListOf({{1, 1}, {2, 2}}));
  EXPECT_EQ(occurrences(svg, "<circle"), 2u);  // the trace only
  // Takes off the background and the plot area, which are rectangles too.
  const std::size_t cells = occurrences(svg, "<rect") - 2;
  EXPECT_GT(cells, 1000u);
  // At most one cell for each square of the 720 by 720 area, so the size of the drawing no longer
  // grows with the number of points.
  EXPECT_LE(cells, static_cast<std::size_t>((720 / kDensityCellPixels) * (720 / kDensityCellPixels)));
  EXPECT_LT(svg.size(), 4'000'000u);
}

TEST(SvgPlot, ALongTraceIsDrawnAsItsLineAloneAndALongerOneAsCells) {
  std::vector<std::pair<double, double>> trace;
  // One point more than may have dots of their own, so only the line is left.
  for (std::int64_t i = 0; i <= kMostTraceDots; ++i) trace.emplace_back(i, i % 7);
  const PointList input = pointListOf({{0, 0}});
  const std::string lineOnly = svgOf(input, pointListOf(trace));
  EXPECT_EQ(occurrences(lineOnly, "<circle"), 1u);  // the input's one point
  EXPECT_EQ(occurrences(lineOnly, "<polyline"), 1u);
  // Each point on the line has one comma between its coordinates, and no other comma is in the
  // drawing, so this shows that no point was dropped.
  EXPECT_EQ(occurrences(lineOnly, ","), trace.size());

  while (static_cast<std::int64_t>(trace.size()) <= kMostDrawnPoints) trace.emplace_back(0, 0);
  // The trace is now one point past kMostDrawnPoints and loses its line as well. The input keeps
  // its dot, since each list is held against the limit on its own.
  const std::string cells = svgOf(input, pointListOf(trace));
  EXPECT_EQ(occurrences(cells, "<circle"), 1u);
  EXPECT_EQ(occurrences(cells, "<polyline"), 0u);
  EXPECT_GT(occurrences(cells, "<rect"), 2u);
}

TEST(SvgPlot, AFailingSinkFailsThePlot) {
  StringSink svg;
  svg.writesLeft = 3;
  const PointList input = pointListOf({{0, 0}, {1, 1}});
  // A write that the sink turns down must come back as false, or the caller would take a cut-off
  // picture for a whole one.
  EXPECT_FALSE(writeSvgPlot(input, PointList(), framePlot(input, PointList(), true), svg));
}

// The picture as a renderer draws it: the program's own drawing checked by
// xmllint for well-formed XML and by rsvg-convert for where the colours land.
class RenderedPlot : public ::testing::Test {
 protected:
  // rsvg-convert comes with Debian's librsvg2-bin, which CI installs; a
  // machine without it skips the renderings rather than failing to build.
  static bool haveRenderer() { return !std::string(RSVG_CONVERT).empty(); }

  ScratchDir scratch;
};

TEST_F(RenderedPlot, ParsesAsXml) {
  const std::string svg = svgOf(pointListOf({{0, 0}, {1, -1e-7}, {3, 2}}),
                                pointListOf({{1, 1}, {2, 2}}));
  writeFile(scratch.file("plot.svg"), svg);
  // Run inside the scratch folder, so the plain file name is enough. With --noout the parsed
  // document is not printed, and the empty error text checked below rules out warnings too.
  const auto result = runProgram(XMLLINT, {"--noout", "plot.svg"}, scratch.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
}

TEST_F(RenderedPlot, ShowsRedWhereTheTraceIsAndGreyWhereTheInputIs) {
  if (!haveRenderer()) GTEST_SKIP() << "rsvg-convert is not installed";
  // Input on the left half, the trace on the right, both well apart.
  std::vector<std::pair<double, double>> input;
  // A zigzag between y 0 and 1, which leaves white gaps between neighbouring dots to test against.
  for (int i = 0; i < 5; ++i) input.emplace_back(i, i % 2);
  const PointList inputList = pointListOf(input);
  const PointList trace = pointListOf({{7, 0}, {8, 1}, {9, 0}});
  // This one frame both places the drawing and, further down, tells where to look for each point
  // in the picture.
  const PlotFrame frame = framePlot(inputList, trace, true);
  StringSink svg;
  ASSERT_TRUE(writeSvgPlot(inputList, trace, frame, svg));
  writeFile(scratch.file("plot.svg"), svg.text);
  const auto result =
      runProgram(RSVG_CONVERT, {"--format=png", "-o", "plot.png", "plot.svg"}, scratch.path());
  ASSERT_EQ(result.status, 0) << result.err;
  const Picture picture = decodePng(scratch.file("plot.png"));
  // decodePng leaves the size at 0 when it fails, so this stops the test before at() reads from
  // missing pixels. Equal sizes also mean that frame coordinates can be used as pixel positions
  // without scaling.
  ASSERT_EQ(picture.width, static_cast<std::uint32_t>(frame.pictureWidth));
  ASSERT_EQ(picture.height, static_cast<std::uint32_t>(frame.pictureHeight));

  for (const PlanarPoint& p : inputList) {
    EXPECT_TRUE(isGrey(picture.at(frame.columnOf(p.x), frame.rowOf(p.y)))) << p.x << "," << p.y;
  }
  for (const PlanarPoint& p : trace) {
    EXPECT_TRUE(isRed(picture.at(frame.columnOf(p.x), frame.rowOf(p.y)))) << p.x << "," << p.y;
  }
  // Halfway along the first leg of the trace lies its line.
  EXPECT_TRUE(isReddish(picture.at(frame.columnOf(7.5), frame.rowOf(0.5))));
  // Nothing is drawn between the input's points, nor under the trace's apex.
  EXPECT_TRUE(isWhite(picture.at(frame.columnOf(0.5), frame.rowOf(0.9))));
  // The trace climbs from (7, 0) to (8, 1) and falls to (9, 0). SVG fills the inside of a polyline
  // unless told otherwise, and such a fill would reach this spot.
  EXPECT_TRUE(isWhite(picture.at(frame.columnOf(8), frame.rowOf(0))));
  // (2, 0) is an input point, so its dot must not have taken the trace's colour.
  EXPECT_FALSE(isRed(picture.at(frame.columnOf(2), frame.rowOf(0))));
}

TEST_F(RenderedPlot, DensityCellsAreGreyWhereTheFieldIs) {
  if (!haveRenderer()) GTEST_SKIP() << "rsvg-convert is not installed";
  std::vector<std::pair<double, double>> many;
  for (std::int64_t i = 0; i <= kMostDrawnPoints; ++i) {
    // Rows of 500 points, 0.01 apart in both directions, so the field spans x from 0 to 4.99 and
    // is dense enough to have no gaps.
    many.emplace_back(static_cast<double>(i % 500) / 100.0, static_cast<double>(i / 500) / 100.0);
  }
  many.emplace_back(10.0, 10.0);  // widens the frame: the top right stays empty
  const PointList input = pointListOf(many);
  const PlotFrame frame = framePlot(input, PointList(), true);
  StringSink svg;
  ASSERT_TRUE(writeSvgPlot(input, PointList(), frame, svg));
  writeFile(scratch.file("plot.svg"), svg.text);
  ASSERT_EQ(runProgram(RSVG_CONVERT, {"-o", "plot.png", "plot.svg"}, scratch.path()).status, 0);
  const Picture picture = decodePng(scratch.file("plot.png"));
  // Guards the lookups below: a picture that could not be decoded has no pixels to read.
  ASSERT_GT(picture.width, 0u);
  EXPECT_TRUE(isGrey(picture.at(frame.columnOf(2.5), frame.rowOf(1.0))));
  // Lies between the field and the lone point at (10, 10), so cells without points must stay
  // undrawn.
  EXPECT_TRUE(isWhite(picture.at(frame.columnOf(7.5), frame.rowOf(7.5))));
}

}  // namespace
}  // namespace orvidan::num

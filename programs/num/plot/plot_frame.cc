#include "plot_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace orvidan::num {
namespace {

constexpr double kLongestSide = 720.0;
constexpr double kShortestSide = kLongestSide / 3.0;
constexpr double kMarginLeft = 80.0;
constexpr double kMarginRight = 24.0;
constexpr double kMarginTop = 20.0;
constexpr double kMarginBottom = 48.0;
constexpr double kPadding = 0.02;
constexpr int kTargetTicks = 6;

struct Extent {
  bool present = false;
  double least = 0.0;
  double greatest = 0.0;
};

// Widens `extent` to take in `value`. REQUIRES: value is finite.
void include(Extent& extent, double value) {
  if (!extent.present) {
    extent = Extent{true, value, value};
    return;
  }
  extent.least = std::min(extent.least, value);
  extent.greatest = std::max(extent.greatest, value);
}

// Widens both extents by every point whose two coordinates are finite.
void includeAll(Extent& xs, Extent& ys, const PointList& points) {
  for (const PlanarPoint& point : points) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) continue;
    include(xs, point.x);
    include(ys, point.y);
  }
}

// A range around `centre` reaching `half` to each side, cut to the doubles.
AxisRange around(double centre, double half) {
  const double limit = std::numeric_limits<double>::max();
  return AxisRange{std::max(-limit, centre - half), std::min(limit, centre + half)};
}

// The middle and the half width of a range, formed without overflow.
double centreOf(const AxisRange& range) { return range.least / 2 + range.greatest / 2; }
double halfOf(const AxisRange& range) { return range.greatest / 2 - range.least / 2; }

// The range shown for `extent`. Its half width is kept above a billionth of
// its centre and above 1e-300, so that its two ends stay distinct doubles.
AxisRange paddedRange(const Extent& extent) {
  if (!extent.present) return AxisRange{};
  const AxisRange tight{extent.least, extent.greatest};
  const double half = extent.least == extent.greatest ? 0.5 : halfOf(tight) * (1.0 + 2.0 * kPadding);
  return around(centreOf(tight), std::max({half, std::fabs(centreOf(tight)) * 1e-9, 1e-300}));
}

}  // namespace

double PlotFrame::columnOf(double dataX) const {
  return areaLeft + (dataX / 2 - x.least / 2) / halfOf(x) * areaWidth;
}

double PlotFrame::rowOf(double dataY) const {
  return areaTop + (y.greatest / 2 - dataY / 2) / halfOf(y) * areaHeight;
}

PlotFrame framePlot(const PointList& input, const PointList& trace, bool equalScale) {
  Extent xs;
  Extent ys;
  includeAll(xs, ys, input);
  includeAll(xs, ys, trace);
  PlotFrame frame;
  frame.x = paddedRange(xs);
  frame.y = paddedRange(ys);
  frame.areaWidth = kLongestSide;
  frame.areaHeight = kLongestSide;
  if (equalScale) {
    // Pixels per data unit, the same on both axes.
    const double scale =
        std::min(kLongestSide / 2 / halfOf(frame.x), kLongestSide / 2 / halfOf(frame.y));
    // The half is scaled before it is doubled: twice the half of the widest
    // range is past the doubles.
    frame.areaWidth = std::clamp(2 * (halfOf(frame.x) * scale), kShortestSide, kLongestSide);
    frame.areaHeight = std::clamp(2 * (halfOf(frame.y) * scale), kShortestSide, kLongestSide);
    frame.x = around(centreOf(frame.x), frame.areaWidth / 2 / scale);
    frame.y = around(centreOf(frame.y), frame.areaHeight / 2 / scale);
  }
  frame.areaLeft = kMarginLeft;
  frame.areaTop = kMarginTop;
  frame.pictureWidth = kMarginLeft + frame.areaWidth + kMarginRight;
  frame.pictureHeight = kMarginTop + frame.areaHeight + kMarginBottom;
  return frame;
}

AxisTicks ticksOf(const AxisRange& range) {
  AxisTicks ticks;
  // A sixth of the width, formed from the half: the width itself of a range
  // wider than the largest double is infinite, and its logarithm is no int.
  const double rough = halfOf(range) / (kTargetTicks / 2);
  ticks.stepExponent = static_cast<int>(std::floor(std::log10(rough)));
  const double power = std::pow(10.0, ticks.stepExponent);
  const double fraction = rough / power;
  const double multiple = fraction <= 1.0 ? 1.0 : fraction <= 2.0 ? 2.0 : fraction <= 5.0 ? 5.0 : 10.0;
  if (multiple == 10.0) ++ticks.stepExponent;
  ticks.step = multiple == 10.0 ? power * 10.0 : power * multiple;
  ticks.first = std::ceil(range.least / ticks.step);
  ticks.last = std::floor(range.greatest / ticks.step);
  return ticks;
}

int tickLabel(double value, int stepExponent, char* out) {
  constexpr int kRoom = 40;
  const double shown = value + 0.0;  // turns -0.0 into +0.0
  if (stepExponent >= -5 && stepExponent <= 6) {
    return std::snprintf(out, kRoom, "%.*f", std::max(0, -stepExponent), shown);
  }
  // Among ticks in exponent form a zero is plainly 0, not 0e+00.
  if (shown == 0.0) return std::snprintf(out, kRoom, "0");
  const int valueExponent = static_cast<int>(std::floor(std::log10(std::fabs(shown))));
  return std::snprintf(out, kRoom, "%.*e", std::max(0, valueExponent - stepExponent), shown);
}

}  // namespace orvidan::num

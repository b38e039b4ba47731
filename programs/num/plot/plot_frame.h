// PlotFrame: where a plot puts its picture, its plot area and its data
// ranges, and how data coordinates map to pixels. Chosen once from the points
// to be drawn; the frame keeps no reference to them.
//
// Ranges are kept as their two ends and worked on in halves, so that fields
// spanning nearly all doubles still map without overflow.
#pragma once


#include "planar_point.h"

namespace orvidan::num {

// The shown values of one axis, least < greatest, both finite.
struct AxisRange {
  double least = 0.0;
  double greatest = 1.0;
};

struct PlotFrame {
  double pictureWidth = 0.0;  // the whole picture, in pixels
  double pictureHeight = 0.0;
  double areaLeft = 0.0;  // the plot area inside it, in pixels
  double areaTop = 0.0;
  double areaWidth = 0.0;
  double areaHeight = 0.0;
  AxisRange x;
  AxisRange y;

  // Pixel column of data X and pixel row of data Y (rows grow downwards).
  // REQUIRES: the value is finite.
  double columnOf(double dataX) const;
  double rowOf(double dataY) const;
};

// Frames every finite point of `input` and of `trace` (which may be empty),
// with a margin of two hundredths of the range on each side (a range never
// narrower than a billionth of its centre). With
// `equalScale` one data unit is as long on both axes, the area shaped like the
// field but no side shorter than a third of the longest; otherwise each axis
// fills the square area. Without finite points the ranges are 0 .. 1; a range
// of a single value is widened to that value plus and minus a half.
PlotFrame framePlot(const PointList& input, const PointList& trace, bool equalScale);

// The ticks of an axis: a step of 1, 2 or 5 times a power of ten giving about
// six ticks, and every multiple of it inside the range. Where the range is
// too narrow for its magnitude, consecutive multiples may round to the same
// double; drawers cap the number of ticks they draw.
struct AxisTicks {
  double step = 1.0;
  int stepExponent = 0;  // the power of ten of the step
  double first = 0.0;    // the multiples of step shown: first .. last, whole numbers
  double last = -1.0;
};

AxisTicks ticksOf(const AxisRange& range);

// Writes the label of tick `value` into `out` with just enough decimals for
// ticks `stepExponent` apart (in exponent form when they are tiny or huge) and
// returns its length. A zero never shows a minus sign, nor an exponent.
// REQUIRES: out has room for 40 characters.
int tickLabel(double value, int stepExponent, char* out);

}  // namespace orvidan::num

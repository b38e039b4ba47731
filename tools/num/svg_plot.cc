#include "svg_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "heap_array.h"

namespace orvidan::num {
namespace {

constexpr int kMostTicks = 50;
constexpr double kTickLength = 6.0;

// Formats into a line buffer and hands it to the sink, remembering a failure.
class SvgWriter {
 public:
  explicit SvgWriter(ByteSink& sink) : sink_(sink) {}

  // The attribute lets the compiler check arguments against the format; its numbers are 2 and 3
  // because `this` counts as the first argument. One call carries at most 255 bytes and the rest
  // would be cut, so long elements are printed in pieces.
  __attribute__((format(printf, 2, 3))) void print(const char* format, ...) {
    std::array<char, 256> line{};
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    const std::size_t used = std::min(line.size() - 1, static_cast<std::size_t>(length));
    // The write stands first, so it is tried even after an earlier failure, while ok_ once false
    // stays false.
    ok_ = sink_.write(std::string_view(line.data(), used)) && ok_;
  }

  bool ok() const { return ok_; }

 private:
  ByteSink& sink_;
  bool ok_ = true;
};

// True when the point has a place in the picture: both coordinates finite.
bool drawable(const PlanarPoint& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// Draws the frame of the plot area, the ticks and labels of both axes (at
// most kMostTicks each) and the axis names.
void writeAxes(const PlotFrame& frame, SvgWriter& svg) {
  const double bottom = frame.areaTop + frame.areaHeight;
  svg.print("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" "
            "stroke=\"black\"/>\n",
            frame.areaLeft, frame.areaTop, frame.areaWidth, frame.areaHeight);
  std::array<char, 40> label{};
  const AxisTicks xTicks = ticksOf(frame.x);
  svg.print("<g stroke=\"black\" font-family=\"sans-serif\" font-size=\"12\" "
            "text-anchor=\"middle\">\n");
  int drawn = 0;
  // Each value is a whole multiple k of the step, so rounding errors do not add up from tick to
  // tick. Beyond 2^53 adding 1 no longer changes a double, and then only the limit on `drawn` ends
  // the loop.
  for (double k = xTicks.first; k <= xTicks.last && drawn < kMostTicks; ++k, ++drawn) {
    const double value = k * xTicks.step;
    const double column = frame.columnOf(value);
    tickLabel(value, xTicks.stepExponent, label.data());
    svg.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", column, bottom, column,
              bottom + kTickLength);
    svg.print("<text x=\"%.1f\" y=\"%.1f\" stroke=\"none\">%s</text>\n", column, bottom + 20,
              label.data());
  }
  svg.print("<text x=\"%.1f\" y=\"%.1f\" stroke=\"none\">X</text>\n",
            frame.areaLeft + frame.areaWidth / 2, bottom + 40);
  svg.print("</g>\n<g stroke=\"black\" font-family=\"sans-serif\" font-size=\"12\" "
            "text-anchor=\"end\">\n");
  const AxisTicks yTicks = ticksOf(frame.y);
  drawn = 0;
  for (double k = yTicks.first; k <= yTicks.last && drawn < kMostTicks; ++k, ++drawn) {
    const double value = k * yTicks.step;
    const double row = frame.rowOf(value);
    tickLabel(value, yTicks.stepExponent, label.data());
    svg.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n",
              frame.areaLeft - kTickLength, row, frame.areaLeft, row);
    // SVG places text by its baseline, so the 4 pixels down bring the middle of the 12-pixel
    // digits about level with the tick. The 3 pixels to the left keep a gap between label and
    // tick.
    svg.print("<text x=\"%.1f\" y=\"%.1f\" stroke=\"none\">%s</text>\n",
              frame.areaLeft - kTickLength - 3, row + 4, label.data());
  }
  svg.print("<text x=\"%.1f\" y=\"%.1f\" stroke=\"none\">Y</text>\n", frame.areaLeft - 3,
            frame.areaTop - 6);
  svg.print("</g>\n");
}

// Draws a dot of `radius` in `colour` for every drawable point, as a group.
void writeDots(const PointList& points, const PlotFrame& frame, const char* colour, double radius,
               SvgWriter& svg) {
  svg.print("<g fill=\"%s\">\n", colour);
  for (const PlanarPoint& point : points) {
    if (!drawable(point)) continue;
    svg.print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>\n", frame.columnOf(point.x),
              frame.rowOf(point.y), radius);
  }
  svg.print("</g>\n");
}

// Joins the drawable points of the trace in their order by one red line;
// a point that is not drawable is passed over, not a break in the line.
void writeTraceLine(const PointList& trace, const PlotFrame& frame, SvgWriter& svg) {
  // The element stays open across the loop, which adds one coordinate pair per print, because a
  // whole trace would not fit the line buffer.
  svg.print("<polyline fill=\"none\" stroke=\"#d00000\" stroke-width=\"1\" points=\"");
  for (const PlanarPoint& point : trace) {
    if (!drawable(point)) continue;
    svg.print("%.1f,%.1f ", frame.columnOf(point.x), frame.rowOf(point.y));
  }
  svg.print("\"/>\n");
}

// Counts the points in cells of kDensityCellPixels square over the plot area
// and draws every cell that holds any, darker the more it holds (on a
// logarithmic scale). `dense` and `sparse` are the red, green and blue of the
// fullest cell and of a cell with one point.
bool writeDensity(const PointList& points, const PlotFrame& frame, const int (&dense)[3],
                  const int (&sparse)[3], SvgWriter& svg) {
  // Rounded up so that a partial cell at the edge gets its own column: an area 602 pixels wide
  // gives 150.5, so 151 columns.
  const auto columns = static_cast<std::int64_t>(std::ceil(frame.areaWidth / kDensityCellPixels));
  const auto rows = static_cast<std::int64_t>(std::ceil(frame.areaHeight / kDensityCellPixels));
  HeapArray<std::int64_t> cells;
  if (!cells.allocate(columns * rows)) return false;
  std::fill(cells.data(), cells.data() + cells.size(), 0);
  std::int64_t fullest = 0;
  for (const PlanarPoint& point : points) {
    if (!drawable(point)) continue;
    // The far edge belongs to the last cell: in an area 600 pixels wide, a point at its right edge
    // gives 600 / 4 = 150, which the clamp brings back to 149, the last of 150 columns.
    const auto column = std::clamp<std::int64_t>(
        static_cast<std::int64_t>((frame.columnOf(point.x) - frame.areaLeft) / kDensityCellPixels),
        0, columns - 1);
    const auto row = std::clamp<std::int64_t>(
        static_cast<std::int64_t>((frame.rowOf(point.y) - frame.areaTop) / kDensityCellPixels), 0,
        rows - 1);
    fullest = std::max(fullest, ++cells[row * columns + column]);
  }
  const double scale = std::log(1.0 + static_cast<double>(fullest));
  for (std::int64_t row = 0; row < rows; ++row) {
    for (std::int64_t column = 0; column < columns; ++column) {
      const std::int64_t held = cells[row * columns + column];
      // Empty cells are not written, which keeps the output short and lets the layers below show
      // through.
      if (held == 0) continue;
      // When no cell holds more than one point, every drawn cell takes share 1 and with it the
      // dense colour.
      const double share = fullest > 1 ? std::log(static_cast<double>(held)) / scale : 1.0;
      int shade[3];
      for (int i = 0; i < 3; ++i) {
        shade[i] = static_cast<int>(std::lround(sparse[i] + (dense[i] - sparse[i]) * share));
      }
      svg.print("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                "fill=\"#%02x%02x%02x\"/>\n",
                frame.areaLeft + static_cast<double>(column) * kDensityCellPixels,
                frame.areaTop + static_cast<double>(row) * kDensityCellPixels, kDensityCellPixels,
                kDensityCellPixels, shade[0], shade[1], shade[2]);
    }
  }
  return true;
}

}  // namespace

bool writeSvgPlot(const PointList& input, const PointList& trace, const PlotFrame& frame,
                  ByteSink& sink) {
  SvgWriter svg(sink);
  svg.print("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  svg.print("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "viewBox=\"0 0 %.0f %.0f\">\n",
            frame.pictureWidth, frame.pictureHeight, frame.pictureWidth, frame.pictureHeight);
  svg.print("<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
  bool memory = true;
  if (input.count > kMostDrawnPoints) {
    memory = writeDensity(input, frame, {64, 64, 64}, {200, 200, 200}, svg);
  } else {
    writeDots(input, frame, "#808080", 1.5, svg);
  }
  if (trace.count > kMostDrawnPoints) {
    memory = writeDensity(trace, frame, {160, 0, 0}, {255, 150, 150}, svg) && memory;
  } else if (trace.count > 0) {
    writeTraceLine(trace, frame, svg);
    // Written after the line, so the dots lie on top of it.
    if (trace.count <= kMostTraceDots) writeDots(trace, frame, "#d00000", 2.5, svg);
  }
  writeAxes(frame, svg);
  svg.print("</svg>\n");
  return svg.ok() && memory;
}

}  // namespace orvidan::num

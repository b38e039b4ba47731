/*
 * Writes plots as SVG text, element by element, into a ByteSink. writeSvgPlot shows an input with
 * an optional trace; writeTracedSvgPlot splits a field into traced and untraced points by their
 * labels and adds chains, restart marks and a legend. Both take pixel places from a finished
 * PlotFrame and draw sets above kMostDrawnPoints as density cells instead of separate shapes. SVG
 * paints later elements over earlier ones, so the order of the calls decides what stays visible.
 * SvgWriter remembers a failed write, so the drawing helpers go on without checking and the final
 * result tells it.
 */
#include "svg_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "count_words.h"
#include "heap_array.h"
#include "number_text.h"
#include "progress.h"

namespace orvidan::num {
namespace {

constexpr int kMostTicks = 50;
constexpr double kTickLength = 6.0;

// Formats into a line buffer and hands it to the sink, remembering a failure.
class SvgWriter {
 public:
  explicit SvgWriter(ByteSink& sink) : sink_(sink) {}

  __attribute__((format(printf, 2, 3))) void print(const char* format, ...) {
    // Text past 255 characters is cut, so a long element must be split over several calls, as the
    // polylines are.
    std::array<char, 256> line{};
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line.data(), line.size(), format, arguments);
    va_end(arguments);
    const std::size_t used = std::min(line.size() - 1, static_cast<std::size_t>(length));
    // The write stands before `&& ok_`, so output goes on after a failure while ok_ stays false.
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
  // k counts whole multiples of the step, so rounding does not add up from tick to tick. For the
  // range 0 .. 1 ticksOf gives step 0.2, first 0 and last 5: six ticks from 0.0 to 1.0. Above 2^53
  // ++k may leave k unchanged, and then the cap on `drawn` is what ends the loop.
  for (double k = xTicks.first; k <= xTicks.last && drawn < kMostTicks; ++k, ++drawn) {
    const double value = k * xTicks.step;
    const double column = frame.columnOf(value);
    tickLabel(value, xTicks.stepExponent, label.data());
    svg.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", column, bottom, column,
              bottom + kTickLength);
    // The group's black stroke would thicken the letters, so text switches it off.
    svg.print("<text x=\"%.1f\" y=\"%.1f\" stroke=\"none\">%s</text>\n", column, bottom + 20,
              label.data());
  }
  svg.print("<text x=\"%.1f\" y=\"%.1f\" stroke=\"none\">X</text>\n",
            frame.areaLeft + frame.areaWidth / 2, bottom + 40);
  // A new group, because the Y labels end at the axis where the X labels are centred on their
  // ticks.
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
  Progress& progress = commandProgress();
  std::int64_t done = 0;
  for (const PlanarPoint& point : points) {
    // `done` counts passed-over points too, so that the progress matches points.count.
    progress.update("zapis obrazku", done++, points.count);
    if (!drawable(point)) continue;
    svg.print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>\n", frame.columnOf(point.x),
              frame.rowOf(point.y), radius);
  }
  svg.print("</g>\n");
}

// Joins the drawable points of the trace in their order by one red line;
// a point that is not drawable is passed over, not a break in the line.
void writeTraceLine(const PointList& trace, const PlotFrame& frame, SvgWriter& svg) {
  svg.print("<polyline fill=\"none\" stroke=\"#d00000\" stroke-width=\"1\" points=\"");
  for (const PlanarPoint& point : trace) {
    if (!drawable(point)) continue;
    svg.print("%.1f,%.1f ", frame.columnOf(point.x), frame.rowOf(point.y));
  }
  svg.print("\"/>\n");
}

// True when the point lies in the frame's data ranges.
bool inFrame(const PlotFrame& frame, const PlanarPoint& point) {
  return point.x >= frame.x.least && point.x <= frame.x.greatest && point.y >= frame.y.least &&
         point.y <= frame.y.greatest;
}

// Counts the points in cells of kDensityCellPixels square over the plot area
// and draws every cell that holds any, darker the more it holds (on a
// logarithmic scale). `dense` and `sparse` are the red, green and blue of the
// fullest cell and of a cell with one point.
bool writeDensity(const PointList& points, const PlotFrame& frame, const int (&dense)[3],
                  const int (&sparse)[3], SvgWriter& svg) {
  const auto columns = static_cast<std::int64_t>(std::ceil(frame.areaWidth / kDensityCellPixels));
  const auto rows = static_cast<std::int64_t>(std::ceil(frame.areaHeight / kDensityCellPixels));
  HeapArray<std::int64_t> cells;
  if (!cells.allocate(columns * rows)) return false;
  std::fill(cells.data(), cells.data() + cells.size(), 0);
  std::int64_t fullest = 0;
  for (const PlanarPoint& point : points) {
    // A point outside the frame (a window) is not drawn, not held at its edge.
    if (!drawable(point) || !inFrame(frame, point)) continue;
    // A point on the right or lower edge of the area can come out one past the last cell; the
    // clamp puts it into the last.
    const auto column = std::clamp<std::int64_t>(
        static_cast<std::int64_t>((frame.columnOf(point.x) - frame.areaLeft) / kDensityCellPixels),
        0, columns - 1);
    const auto row = std::clamp<std::int64_t>(
        static_cast<std::int64_t>((frame.rowOf(point.y) - frame.areaTop) / kDensityCellPixels), 0,
        rows - 1);
    fullest = std::max(fullest, ++cells[row * columns + column]);
  }
  // Zero when no point was counted, but then the loop skips all cells before dividing.
  const double scale = std::log(1.0 + static_cast<double>(fullest));
  for (std::int64_t row = 0; row < rows; ++row) {
    for (std::int64_t column = 0; column < columns; ++column) {
      const std::int64_t held = cells[row * columns + column];
      if (held == 0) continue;
      // One point gives share 0 and so `sparse`. With 100 points in the fullest cell, a cell of 10
      // has log 10 / log 101, about 0.5, and a grey between 200 and 64 becomes 132. If no cell
      // holds more than one point, all those drawn take `dense`.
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

// The pixel place of a point in double-extended, where no finite point of any
// magnitude overflows, for clipping lines that leave the frame.
struct Pixel {
  long double column;
  long double row;
};

// The same mapping as columnOf and rowOf. With X from 0 to 10 on an area 720 wide starting at 80,
// X 5 gives 80 + 2.5 / 5 * 720 = 440.
Pixel pixelOf(const PlotFrame& frame, const PlanarPoint& point) {
  const long double halfX = static_cast<long double>(frame.x.greatest) / 2 - frame.x.least / 2.0L;
  const long double halfY = static_cast<long double>(frame.y.greatest) / 2 - frame.y.least / 2.0L;
  return Pixel{frame.areaLeft + (point.x / 2.0L - frame.x.least / 2.0L) / halfX * frame.areaWidth,
               frame.areaTop + (frame.y.greatest / 2.0L - point.y / 2.0L) / halfY * frame.areaHeight};
}

// Cuts the segment a-b to the plot area (Liang and Barsky's method). False
// when nothing of it is inside.
bool clipToArea(const PlotFrame& frame, Pixel& a, Pixel& b) {
  // The segment is a + t * (dc, dr) for t from 0 to 1; enter and leave narrow that span edge by
  // edge.
  const long double dc = b.column - a.column;
  const long double dr = b.row - a.row;
  long double enter = 0;
  long double leave = 1;
  // For each edge the inside is where p * t <= q. With the left edge at 80, a at 20 and b at 140,
  // p is -120 and q is -60, so t = 0.5 and the line enters at column 80.
  const long double edges[4][2] = {{-dc, a.column - frame.areaLeft},
                                   {dc, frame.areaLeft + frame.areaWidth - a.column},
                                   {-dr, a.row - frame.areaTop},
                                   {dr, frame.areaTop + frame.areaHeight - a.row}};
  for (const auto& [p, q] : edges) {
    // Parallel to this edge: wholly outside when q < 0, otherwise the edge cuts nothing. A point
    // on the edge counts as inside.
    if (p == 0) {
      if (q < 0) return false;
      continue;
    }
    const long double t = q / p;
    if (p < 0) enter = std::max(enter, t);
    else leave = std::min(leave, t);
  }
  if (enter > leave) return false;
  // Both ends are computed from the old a, which the next line overwrites.
  const Pixel start = a;
  a = Pixel{start.column + enter * dc, start.row + enter * dr};
  b = Pixel{start.column + leave * dc, start.row + leave * dr};
  return true;
}

// Draws one chain, records [first, last), as red polylines: a new one begins
// wherever the chain leaves the plot area and comes back.
void writeChain(const PointList& centroids, std::int64_t first, std::int64_t last,
                const PlotFrame& frame, SvgWriter& svg) {
  bool open = false;
  Pixel end{0, 0};
  // May be called with no polyline open, when it prints nothing.
  auto finish = [&] {
    if (open) svg.print("\"/>\n");
    open = false;
  };
  const PlanarPoint* points = centroids.begin();
  // A single record has no segment for the loop below. It becomes a line of no length, which the
  // round caps of the .chain style show as a dot.
  if (last - first == 1 && drawable(points[first]) && inFrame(frame, points[first])) {
    const Pixel p = pixelOf(frame, points[first]);
    svg.print("<polyline class=\"chain\" points=\"%.1Lf,%.1Lf %.1Lf,%.1Lf\"/>\n", p.column, p.row,
              p.column, p.row);
    return;
  }
  for (std::int64_t r = first; r + 1 < last; ++r) {
    if (!drawable(points[r]) || !drawable(points[r + 1])) {
      // An unusable record interrupts the chain, where writeTraceLine would join its neighbours.
      finish();
      continue;
    }
    Pixel a = pixelOf(frame, points[r]);
    Pixel b = pixelOf(frame, points[r + 1]);
    const Pixel bWhole = b;
    if (!clipToArea(frame, a, b)) {
      finish();
      continue;
    }
    // A start that differs from the last written vertex cannot continue the open polyline.
    if (open && (a.column != end.column || a.row != end.row)) finish();
    if (!open) {
      // Colour, width and the absent fill come from the .chain style, which writeTracedSvgPlot
      // writes in its header.
      svg.print("<polyline class=\"chain\" points=\"%.1Lf,%.1Lf", a.column, a.row);
      open = true;
    }
    svg.print(" %.1Lf,%.1Lf", b.column, b.row);
    end = b;
    if (b.column != bWhole.column || b.row != bWhole.row) finish();
  }
  finish();
}

// The legend below the axes: a swatch and a line of text for each kind.
void writeLegend(const TracedPicture& picture, const PlotFrame& frame, SvgWriter& svg) {
  // The legend takes the lowest kLegendHeight pixels of the picture. framePlot leaves no room for
  // it, so the caller must add that height to frame.pictureHeight first. The last baseline lies 86
  // pixels below the legend's upper edge, at top + 78.
  const double top = frame.pictureHeight - kLegendHeight + 8;
  const double left = frame.areaLeft;
  const std::int64_t points = picture.field->count;
  const std::int64_t records = picture.centroids->count;
  const auto chains = static_cast<long long>(picture.restarts.size());
  char rd[kNumberTextCapacity + 1] = {};
  char cyd[kNumberTextCapacity + 1] = {};
  formatNumber(picture.rd, rd);
  formatNumber(picture.cyd, cyd);
  svg.print("<g font-family=\"sans-serif\" font-size=\"12\">\n");
  svg.print("<text x=\"%.1f\" y=\"%.1f\">rd %s, cyd %s%s%s</text>\n", left, top + 4, rd, cyd,
            picture.defaultCyd ? " (vychozi)" : "", picture.wholeField ? ", cele pole" : "");
  // The swatches repeat the colours used by writeTracedSvgPlot and must change with them.
  svg.print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"#808080\"/>\n", left + 4, top + 20);
  svg.print("<text x=\"%.1f\" y=\"%.1f\">trasovane body: %lld</text>\n", left + 14, top + 24,
            static_cast<long long>(points - picture.untraced));
  svg.print("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"#ff8c00\"/>\n", left + 4, top + 38);
  // An empty field shows 0.0 % instead of dividing by zero; 25 of 200 points give 12.5 %.
  svg.print("<text x=\"%.1f\" y=\"%.1f\">netrasovane body: %lld (%.1f %%)</text>\n", left + 14,
            top + 42, static_cast<long long>(picture.untraced),
            points > 0 ? 100.0 * static_cast<double>(picture.untraced) / static_cast<double>(points)
                       : 0.0);
  svg.print("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#d00000\" "
            "stroke-width=\"2\"/>\n",
            left, top + 56, left + 9, top + 56);
  svg.print("<text x=\"%.1f\" y=\"%.1f\">centroidy: %lld v %lld %s</text>\n", left + 14,
            top + 60, static_cast<long long>(records), chains,
            countForm(chains, {"retezci", "retezcich", "retezcich"}));
  svg.print("<rect x=\"%.1f\" y=\"%.1f\" width=\"7\" height=\"7\" fill=\"none\" "
            "stroke=\"#0050d0\" stroke-width=\"1.5\"/>\n",
            left + 1, top + 70);
  svg.print("<text x=\"%.1f\" y=\"%.1f\">zacatek retezce (novy start pruchodu)</text>\n",
            left + 14, top + 78);
  svg.print("</g>\n");
}

}  // namespace

// picture.field and picture.centroids must be set, labels must have an entry for each field point,
// and restarts must hold valid record numbers in ascending order. False means a failed write or
// too little memory; part of the SVG may have been written by then.
bool writeTracedSvgPlot(const TracedPicture& picture, const PlotFrame& frame, ByteSink& sink) {
  const PointList& field = *picture.field;
  const PointList& centroids = *picture.centroids;
  // The points of each kind inside the frame.
  PointList traced;
  PointList untraced;
  // The copying loop does not check for room, so picture.untraced must equal the number of
  // negative labels.
  if (!traced.slots.allocate(field.count - picture.untraced) ||
      !untraced.slots.allocate(picture.untraced)) {
    return false;
  }
  for (std::int64_t i = 0; i < field.count; ++i) {
    const PlanarPoint& point = field.slots[i];
    if (!drawable(point) || !inFrame(frame, point)) continue;
    PointList& kind = picture.labels[static_cast<std::size_t>(i)] < 0 ? untraced : traced;
    kind.slots[kind.count++] = point;
  }
  SvgWriter svg(sink);
  svg.print("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  // Size and viewBox agree, so one SVG unit is one pixel, and renderPng finds a pixel size to use.
  svg.print("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
            "viewBox=\"0 0 %.0f %.0f\">\n",
            frame.pictureWidth, frame.pictureHeight, frame.pictureWidth, frame.pictureHeight);
  svg.print("<defs><clipPath id=\"area\"><rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" "
            "height=\"%.1f\"/></clipPath>\n",
            frame.areaLeft, frame.areaTop, frame.areaWidth, frame.areaHeight);
  svg.print("<style>.chain{fill:none;stroke:#d00000;stroke-width:1.5;stroke-linejoin:round;"
            "stroke-linecap:round}</style></defs>\n");
  // Painted first as the background; without it a PNG would be transparent between the shapes.
  svg.print("<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
  svg.print("<g clip-path=\"url(#area)\">\n");
  bool memory = true;
  if (traced.count > kMostDrawnPoints) {
    memory = writeDensity(traced, frame, {64, 64, 64}, {200, 200, 200}, svg);
  } else {
    writeDots(traced, frame, "#808080", 1.5, svg);
  }
  if (centroids.count > kMostDrawnPoints) {
    // The call stands before `&& memory`, so this layer is drawn even after an earlier one failed.
    memory = writeDensity(centroids, frame, {160, 0, 0}, {255, 150, 150}, svg) && memory;
  } else {
    for (std::size_t c = 0; c < picture.restarts.size(); ++c) {
      // A chain runs to the next restart, the last to the end: restarts 0, 5, 9 with 12 centroids
      // give [0, 5), [5, 9) and [9, 12).
      const std::int64_t first = picture.restarts[c];
      const std::int64_t last =
          c + 1 < picture.restarts.size() ? picture.restarts[c + 1] : centroids.count;
      writeChain(centroids, first, last, frame, svg);
    }
  }
  if (centroids.count <= kMostTraceDots) {
    PointList shown;
    if (!shown.slots.allocate(centroids.count)) return false;
    for (const PlanarPoint& point : centroids) {
      if (drawable(point) && inFrame(frame, point)) shown.slots[shown.count++] = point;
    }
    writeDots(shown, frame, "#d00000", 2.0, svg);
    svg.print("<g fill=\"none\" stroke=\"#0050d0\" stroke-width=\"1.5\">\n");
    for (const std::int64_t first : picture.restarts) {
      const PlanarPoint& point = centroids.slots[first];
      if (!drawable(point) || !inFrame(frame, point)) continue;
      svg.print("<rect class=\"restart\" x=\"%.1f\" y=\"%.1f\" width=\"8\" height=\"8\"/>\n",
                frame.columnOf(point.x) - 4, frame.rowOf(point.y) - 4);
    }
    svg.print("</g>\n");
  }
  // The untraced points above everything traced, so none hides under red.
  if (untraced.count > kMostDrawnPoints) {
    memory = writeDensity(untraced, frame, {200, 90, 0}, {255, 200, 140}, svg) && memory;
  } else {
    writeDots(untraced, frame, "#ff8c00", 1.8, svg);
  }
  svg.print("</g>\n");
  // Outside the clipped group, as labels and legend lie beyond the plot area.
  writeAxes(frame, svg);
  writeLegend(picture, frame, svg);
  svg.print("</svg>\n");
  return svg.ok() && memory;
}

// There is no clip path here, and dots and line are written for finite points wherever they fall,
// so `frame` should cover them, as one from framePlot for the same lists does.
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
    if (trace.count <= kMostTraceDots) writeDots(trace, frame, "#d00000", 2.5, svg);
  }
  writeAxes(frame, svg);
  svg.print("</svg>\n");
  return svg.ok() && memory;
}

}  // namespace orvidan::num

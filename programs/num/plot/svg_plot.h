// Drawing a field, and optionally its tracing, as an SVG picture: the input as
// small grey dots, the trace as red dots joined in the order of its records,
// axes with ticks and labels in data units. A field of more than
// kMostDrawnPoints points is drawn as grey (a trace as red) density cells
// instead, and a trace of more than kMostTraceDots points as its line alone,
// so the picture stays within about 5 MB for any input. Points with a
// coordinate that is not finite are left out.
#pragma once

#include <cstdint>
#include <span>

#include "byte_sink.h"
#include "plot_frame.h"

namespace orvidan::num {

inline constexpr std::int64_t kMostDrawnPoints = 100'000;
inline constexpr std::int64_t kMostTraceDots = 20'000;
inline constexpr double kDensityCellPixels = 4.0;

// Writes the picture of `input` and `trace` (empty when there is none) in
// `frame`, which framePlot chose for them. Returns false when `sink` fails or
// the memory for density cells cannot be had.
bool writeSvgPlot(const PointList& input, const PointList& trace, const PlotFrame& frame,
                  ByteSink& sink);

// A field traced in memory, to be drawn as it was traced: the points the
// trace absorbed in grey, the untraced ones in orange above them, each chain
// of centroids as its own red line (so a restart is never drawn as one), the
// first centroid of every chain marked by a blue square, and a legend below
// the axes with the settings and the counts. Points and lines are clipped to
// the frame, which may show a window into the field. Beyond kMostDrawnPoints
// points of a kind, that kind is drawn as density cells; beyond
// kMostDrawnPoints centroids the chains are red cells and beyond
// kMostTraceDots neither centroids nor restarts are marked one by one.
struct TracedPicture {
  const PointList* field = nullptr;         // every point of the field
  std::span<const std::int64_t> labels;     // per point: its record, or -1
  const PointList* centroids = nullptr;     // in record order
  std::span<const std::int64_t> restarts;   // the first record of every chain
  double rd = 0.0;
  double cyd = 0.0;
  bool defaultCyd = false;
  bool wholeField = false;
  std::int64_t untraced = 0;
};

// The room the legend takes below a frame's picture, in pixels.
inline constexpr double kLegendHeight = 92.0;

// Writes the picture into `frame` (framePlot's, its pictureHeight grown by
// kLegendHeight). Returns false when `sink` fails or memory does.
bool writeTracedSvgPlot(const TracedPicture& picture, const PlotFrame& frame, ByteSink& sink);

}  // namespace orvidan::num

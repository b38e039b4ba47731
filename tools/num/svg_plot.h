// Drawing a field, and optionally its tracing, as an SVG picture: the input as
// small grey dots, the trace as red dots joined in the order of its records,
// axes with ticks and labels in data units. A field of more than
// kMostDrawnPoints points is drawn as grey (a trace as red) density cells
// instead, and a trace of more than kMostTraceDots points as its line alone,
// so the picture stays within about 5 MB for any input. Points with a
// coordinate that is not finite are left out.
#pragma once

#include <cstdint>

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

}  // namespace orvidan::num

// Writing points as text, one "X Y" line each, in the shortest decimal form
// that reads back to the same doubles, so that parseTextPoints gives back the
// very same bits (NaN payloads aside).
#pragma once

#include "byte_sink.h"
#include "planar_point.h"

namespace orvidan::num {

// Writes every point of `points` as "X Y\n". Returns false when `sink` fails.
bool writePointsText(const PointList& points, ByteSink& sink);

}  // namespace orvidan::num

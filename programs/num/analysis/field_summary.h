// FieldSummary: the counts and limits `orvidan-num info` reports about a
// field, computed from its points alone (the distances between them are in
// nearest_neighbour.h).
#pragma once

#include <cstdint>

#include "planar_point.h"

namespace orvidan::num {

// The least and greatest finite value of one coordinate; `present` is false
// when no point has a finite value there.
struct Limits {
  bool present = false;
  double least = 0.0;
  double greatest = 0.0;
};

struct FieldSummary {
  std::int64_t points = 0;
  Limits x;
  Limits y;
  std::int64_t nanValues = 0;       // coordinates (X and Y alike) that are NaN
  std::int64_t infiniteValues = 0;  // coordinates that are +inf or -inf
};

// Computes the summary of `points` in one pass.
FieldSummary summarizeField(const PointList& points);

}  // namespace orvidan::num

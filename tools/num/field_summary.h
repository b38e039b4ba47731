// FieldSummary: the figures `orvidan-num info` reports about a field, computed
// from its points alone. The function owns its scratch memory; the caller owns
// the points and the summary.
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
  // The distance along X from each point with a finite X to the nearest other
  // such point: its smallest value and its median (for an even number of
  // points the lower of the two middle values). Present with two or more
  // points of finite X; an overflowing difference is +inf.
  bool neighbourDistances = false;
  double smallestNeighbourDistance = 0.0;
  double medianNeighbourDistance = 0.0;
};

// Computes the summary of `points` in time N log N. Returns false, with the
// distances left out, when the memory for sorting cannot be had.
bool summarizeField(const PointList& points, FieldSummary& summary);

}  // namespace orvidan::num

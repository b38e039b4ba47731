#include "field_summary.h"

#include <algorithm>
#include <cmath>

#include "heap_array.h"

namespace orvidan::num {
namespace {

// Widens `limits` to take in `value`; a value that is not finite is skipped.
void widen(Limits& limits, double value) {
  if (!std::isfinite(value)) return;
  if (!limits.present) {
    limits = Limits{true, value, value};
    return;
  }
  limits.least = std::min(limits.least, value);
  limits.greatest = std::max(limits.greatest, value);
}

// Counts `value` when it is a NaN or an infinity.
void countNonFinite(FieldSummary& summary, double value) {
  if (std::isnan(value)) ++summary.nanValues;
  if (std::isinf(value)) ++summary.infiniteValues;
}

}  // namespace

bool summarizeField(const PointList& points, FieldSummary& summary) {
  summary = FieldSummary();
  summary.points = points.count;
  std::int64_t finiteXs = 0;
  for (const PlanarPoint& point : points) {
    widen(summary.x, point.x);
    widen(summary.y, point.y);
    countNonFinite(summary, point.x);
    countNonFinite(summary, point.y);
    if (std::isfinite(point.x)) ++finiteXs;
  }
  if (finiteXs < 2) return true;

  HeapArray<double> xs;
  HeapArray<double> gaps;
  if (!xs.allocate(finiteXs) || !gaps.allocate(finiteXs)) return false;
  std::int64_t filled = 0;
  for (const PlanarPoint& point : points) {
    if (std::isfinite(point.x)) xs[filled++] = point.x;
  }
  std::sort(xs.data(), xs.data() + finiteXs);
  // In sorted order the nearest neighbour along X is next door on one side.
  for (std::int64_t i = 0; i < finiteXs; ++i) {
    const double left = i > 0 ? xs[i] - xs[i - 1] : INFINITY;
    const double right = i + 1 < finiteXs ? xs[i + 1] - xs[i] : INFINITY;
    gaps[i] = std::min(left, right);
  }
  double* const median = gaps.data() + (finiteXs - 1) / 2;
  std::nth_element(gaps.data(), median, gaps.data() + finiteXs);
  summary.neighbourDistances = true;
  summary.medianNeighbourDistance = *median;
  summary.smallestNeighbourDistance = *std::min_element(gaps.data(), gaps.data() + finiteXs);
  return true;
}

}  // namespace orvidan::num

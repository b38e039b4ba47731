#include "field_summary.h"

#include <algorithm>
#include <cmath>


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

FieldSummary summarizeField(const PointList& points) {
  FieldSummary summary;
  summary.points = points.count;
  for (const PlanarPoint& point : points) {
    widen(summary.x, point.x);
    widen(summary.y, point.y);
    countNonFinite(summary, point.x);
    countNonFinite(summary, point.y);
  }
  return summary;
}

}  // namespace orvidan::num

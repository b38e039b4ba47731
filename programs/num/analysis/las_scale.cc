#include "las_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "crs_text.h"
#include "nearest_neighbour.h"
#include "planar_point.h"

namespace orvidan::num {
namespace {

// Half the range of the values, computed in halves so that no range of
// finite doubles overflows; 0 without finite values.
double halfRange(const std::vector<double>& values) {
  double least = std::numeric_limits<double>::infinity();
  double greatest = -least;
  for (const double value : values) {
    if (!std::isfinite(value)) continue;
    least = std::min(least, value);
    greatest = std::max(greatest, value);
  }
  return greatest >= least ? greatest / 2 - least / 2 : 0.0;
}

}  // namespace

bool chooseLasScale(const PointTable& table, double& scale) {
  unsigned epsg = 0;
  // The scale is 10^exponent, each step a power of ten exactly as written.
  int exponent = crsKindOf(table.info.crsWkt, epsg) == CrsKind::geographic ? -7 : -3;
  PointList points;
  const auto count = static_cast<std::int64_t>(table.xs.size());
  if (!points.slots.allocate(count)) return false;
  for (std::int64_t i = 0; i < count; ++i) {
    points.slots[i] = PlanarPoint{table.xs[static_cast<std::size_t>(i)],
                                  table.ys[static_cast<std::size_t>(i)]};
  }
  points.count = count;
  double median = -1;
  if (!sampleMedianNeighbourDistance(points, median)) return false;
  // 10^e as its decimal text reads: the nearest double, which pow may miss.
  const auto tenTo = [](int e) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", e);
    return std::strtod(text, nullptr);
  };
  // Rounding, half the scale, at most a hundredth of the median spacing.
  while (median > 0 && std::isfinite(median) && tenTo(exponent) / 2 > median / 100 &&
         exponent > -300) {
    --exponent;
  }
  // Records within 2^31 - 1 steps of an offset a half step off the middle.
  const double half = std::max(halfRange(table.xs), halfRange(table.ys));
  constexpr double kSteps = 2147483646.0;
  while ((half + 0.5) / tenTo(exponent) > kSteps && exponent < 300) ++exponent;
  scale = tenTo(exponent);
  return true;
}

}  // namespace orvidan::num

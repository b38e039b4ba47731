/*
 * Gathers by testing the points in turn, adding each hit to a sum and clearing its flag, and takes
 * the centroid once the pass is over.
 */
#include "ellipse_gather.h"

#include "ellipse.h"

namespace orvidan {

std::int64_t gatherEllipseCounted(double rd, double cyd, double posX, double posY,
                                  double& centroidX, double& centroidY, const double* xs,
                                  const double* ys, std::int32_t* active, std::int64_t count) {
  CentroidSums sums;
  for (std::int64_t i = 0; i < count; ++i) {
    // The flag is tested first: a point whose flag is not 1 skips the ellipse test.
    if (active[i] != 1 || !insideTracingEllipse(rd, cyd, posX, posY, xs[i], ys[i])) continue;
    sums.add(xs[i], ys[i]);
    active[i] = 0;
  }
  if (sums.count > 0) sums.centroid(centroidX, centroidY);
  return sums.count;
}

int gatherEllipse(double rd, double cyd, double posX, double posY, double& centroidX,
                  double& centroidY, const double* xs, const double* ys, std::int32_t* active,
                  std::int64_t count) {
  // The count is compared at 64 bits, since narrowing 2^32 hits to int would give 0.
  return gatherEllipseCounted(rd, cyd, posX, posY, centroidX, centroidY, xs, ys, active, count) >
                 0
             ? 1
             : 0;
}

}  // namespace orvidan

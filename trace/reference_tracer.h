// ReferenceTracer: the straightforward sweep, one full pass over the field for
// every gather and every extent search. Its cost grows with the square of the
// number of points; it is kept as the oracle that every faster tracer must
// match record for record, and as the baseline of the benchmarks.
#pragma once

#include <cstdint>

#include "point_set.h"
#include "ellipse.h"
#include "extent.h"

namespace orvidan {

class ReferenceTracer {
 public:
  // Traces `points` in place: its flags are the tracer's state. Needs no
  // memory of its own, so it always returns 0.
  int build(PointSet& points, double /*rd*/, double /*cyd*/) {
    points_ = &points;
    return 0;
  }

  // REQUIRES: build() was called.
  bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex) {
    return orvidan::findExtent(minIndex, maxIndex, points_->xs.data(), points_->active.data(),
                               points_->count);
  }

  double x(std::int64_t index) const { return points_->xs[index]; }
  double y(std::int64_t index) const { return points_->ys[index]; }

  std::int64_t gather(double rd, double cyd, double posX, double posY, double& centroidX,
                      double& centroidY) {
    return gatherEllipseCounted(rd, cyd, posX, posY, centroidX, centroidY, points_->xs.data(),
                                points_->ys.data(), points_->active.data(), points_->count);
  }

 private:
  PointSet* points_ = nullptr;
};

}  // namespace orvidan

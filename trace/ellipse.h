// The tracing ellipse's exact test and the running sums of a centroid, the
// two rules every gather follows: the indexed tracer's, and the reference's
// full pass (trace/reference/ellipse_gather.h).
#pragma once

#include <cmath>
#include <cstdint>

#include "extended.h"

namespace orvidan {

// The exact ellipse test: with dx = posX - x and t = (posY - y) * cyd, the
// point is inside when rd >= sqrt(dx*dx + t*t). Every operation, the square
// root included, is rounded to double-extended format and the root is compared
// with rd unrounded; so (0.3, 0.4) is outside rd 0.5 around (0, 0), although
// plain double arithmetic would put it exactly on the ellipse. False whenever
// the distance is NaN.
inline bool insideTracingEllipse(double rd, double cyd, double posX, double posY, double x,
                                 double y) {
  const Extended dx = static_cast<Extended>(posX) - x;
  const Extended t = (static_cast<Extended>(posY) - y) * cyd;
  return rd >= std::sqrt(dx * dx + t * t);
}

// Running centroid sums: each addition is made in double-extended format and
// rounded to double before the next, in the order the points are added.
struct CentroidSums {
  double x = 0.0;
  double y = 0.0;
  std::int64_t count = 0;

  void add(double px, double py) {
    x = static_cast<double>(static_cast<Extended>(x) + px);
    y = static_cast<double>(static_cast<Extended>(y) + py);
    ++count;
  }
  // REQUIRES: count >= 1.
  void centroid(double& centroidX, double& centroidY) const {
    centroidX = static_cast<double>(static_cast<Extended>(x) / static_cast<Extended>(count));
    centroidY = static_cast<double>(static_cast<Extended>(y) / static_cast<Extended>(count));
  }
};

}  // namespace orvidan

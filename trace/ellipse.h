// Ellipse gathering: absorbing the active points inside the tracing ellipse
// around a position and replacing them by their centroid.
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

// One full pass in index order: every active point inside the ellipse around
// (posX, posY) is absorbed (its flag set to 0) and summed. Returns the number
// of points absorbed; when it is at least 1 the centroid is stored, otherwise
// the centroid variables and all flags are left as they were.
std::int64_t gatherEllipseCounted(double rd, double cyd, double posX, double posY,
                                  double& centroidX, double& centroidY, const double* xs,
                                  const double* ys, std::int32_t* active, std::int64_t count);

// As gatherEllipseCounted, returning 1 when anything was gathered and 0 when not.
int gatherEllipse(double rd, double cyd, double posX, double posY, double& centroidX,
                  double& centroidY, const double* xs, const double* ys, std::int32_t* active,
                  std::int64_t count);

}  // namespace orvidan

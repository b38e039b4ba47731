// Ellipse gathering in one full pass over the field: the reference tracer's
// gather, which the indexed tracer's must match. Not part of the library.
#pragma once

#include <cstdint>

namespace orvidan {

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

// Distances between the points of a field that help choose the tracing
// radius: the two-dimensional distance from each point to its nearest
// neighbour, and the radius whose tracing ellipse holds a given number of
// points. Both work on a hashed grid of square cells (nearest_grid.h), built
// in linear time; the functions own all their scratch memory, the caller owns
// the points. Points with a coordinate that is NaN or infinite take no part.
#pragma once

#include <cstdint>

#include "planar_point.h"
#include "progress.h"

namespace orvidan::num {

// The distance sqrt(dx^2 + dy^2) from each point to the nearest other point
// (a duplicate is at distance 0): the smallest, the median and the 90th
// percentile over the points, each by the nearest rank (the value at place
// ceil(q * n) in ascending order). Present with two or more points; a
// difference beyond the largest double is +inf.
struct NeighbourDistances {
  bool present = false;
  std::int64_t points = 0;  // the points measured: both coordinates finite
  double smallest = 0.0;
  double median = 0.0;
  double percentile90 = 0.0;
};

// Computes the distances exactly in expected linear time for fields whose
// cells stay small (see nearest_grid.h), sorting `points` into an order of
// its own (the points with a NaN or infinite coordinate last); the figures
// do not depend on the order given. Returns false when memory fails, the
// points then as they were. `progress`, when given, shows the searches.
bool measureNeighbourDistances(PointList& points, NeighbourDistances& distances,
                               Progress* progress = nullptr);

// The median distance from a point to its nearest other point, over up to
// kGatherSamples points spread evenly through the field: an estimate of
// NeighbourDistances::median that costs one grid and the samples' searches.
// `median` is -1 with fewer than two finite points. Returns false when memory
// fails.
bool sampleMedianNeighbourDistance(const PointList& points, double& median);

inline constexpr int kGatherSizes[3] = {5, 10, 20};

// For the coefficient cyd, the radius rd whose ellipse sqrt(dx^2 + (cyd dy)^2)
// <= rd around a point of the field holds about k points (the point itself
// among them), for each k of kGatherSizes: the median over up to
// kGatherSamples points, evenly spread through the field's order, of the
// distance in that metric to the k-th nearest point. For a uniform field of
// density rho, whose ellipse of area pi rd^2 / cyd holds the point and on
// average rho pi rd^2 / cyd others, it is about sqrt((k - 1) cyd / (pi rho));
// measuring it on the points makes it hold for tracks, grids and clusters. Present when the field
// has at least 20 points.
struct GatherRadii {
  bool present = false;
  double cyd = 0.0;
  double rd[3] = {0.0, 0.0, 0.0};
};

inline constexpr std::int64_t kGatherSamples = 20'000;

// REQUIRES: cyd is finite and not negative. Returns false when memory fails.
bool measureGatherRadii(const PointList& points, double cyd, GatherRadii& radii);

}  // namespace orvidan::num

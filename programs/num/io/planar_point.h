// PlanarPoint and PointList: the points of a field as orvidan-num handles them
// in memory. A PointList owns one heap block of slots, of which the first
// `count` hold points; the rest are spare room left by an upper-bound guess.
#pragma once

#include <cstdint>

#include "heap_array.h"

namespace orvidan::num {

struct PlanarPoint {
  double x = 0.0;
  double y = 0.0;
};

// Invariant: 0 <= count <= slots.size().
struct PointList {
  HeapArray<PlanarPoint> slots;
  std::int64_t count = 0;

  const PlanarPoint* begin() const { return slots.data(); }
  const PlanarPoint* end() const { return slots.data() + count; }
};

}  // namespace orvidan::num

// PointSet: the points of one loaded point file. Index i is the place of the
// point's record in the file and is the same in all three arrays.
//
// Invariant: xs, ys and active each hold `count` elements; every flag is 1
// (active) or 0 (absorbed into a centroid). Coordinates never change after the
// load; flags only ever go from 1 to 0, and only the gathering step does that.
#pragma once

#include <cstdint>

#include "heap_array.h"

namespace orvidan {

struct PointSet {
  std::int64_t count = 0;
  HeapArray<double> xs;
  HeapArray<double> ys;
  HeapArray<std::int32_t> active;
};

}  // namespace orvidan

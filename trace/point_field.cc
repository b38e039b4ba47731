#include "orvidan/point_field.h"

#include <cstdlib>

#include "heap_array.h"

namespace orvidan {

void PointField::Release::operator()(double* block) const noexcept { std::free(block); }

Status PointField::allocate(std::int64_t count) {
  reset();
  if (count <= 0) return Status::ok;
  // The blocks come from HeapArray, which backs large ones by huge pages.
  HeapArray<double> xs;
  HeapArray<double> ys;
  if (!xs.allocate(count) || !ys.allocate(count)) return Status::noMemory;
  xs_.reset(xs.release());
  ys_.reset(ys.release());
  count_ = count;
  return Status::ok;
}

void PointField::reset() {
  xs_.reset();
  ys_.reset();
  count_ = 0;
}

}  // namespace orvidan

#include "orvidan/point_field.h"

#include <cstdlib>

#include "heap_array.h"
#include "memory_room.h"

namespace orvidan {
namespace {

// Fields above this are allocated only when the process has the room for
// them: memory the kernel grants on the first touch is otherwise granted
// beyond what a memory cgroup allows, and the process is killed instead.
constexpr std::int64_t kUnaskedBytes = std::int64_t{32} << 20;

bool roomFor(std::int64_t bytes) {
  if (bytes <= kUnaskedBytes) return true;
  const std::int64_t room = memoryRoom().least();
  return bytes <= room - room / 8;
}

}  // namespace

void PointField::Release::operator()(double* block) const noexcept { std::free(block); }

Status PointField::allocate(std::int64_t count) {
  reset();
  if (count <= 0) return Status::ok;
  if (count > std::int64_t{1} << 58 || !roomFor(count * 16)) return Status::noMemory;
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

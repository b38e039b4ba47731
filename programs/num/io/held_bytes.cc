/*
 * Appends incoming bytes to the last block, starting another once it is full, and writes the
 * blocks out in order without emptying them.
 */
#include "held_bytes.h"

#include <algorithm>
#include <cstring>

namespace orvidan::num {
namespace {

constexpr std::size_t kHeldBlockBytes = std::size_t{1} << 20;

}  // namespace

bool HeldBytes::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (blocks_.empty() || lastFilled_ == kHeldBlockBytes) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kHeldBlockBytes));
      lastFilled_ = 0;
    }
    const std::size_t taken = std::min(bytes.size(), kHeldBlockBytes - lastFilled_);
    std::memcpy(blocks_.back().get() + lastFilled_, bytes.data(), taken);
    lastFilled_ += taken;
    bytes.remove_prefix(taken);
  }
  return true;
}

bool HeldBytes::writeTo(ByteSink& sink) const {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    // Only the last block can be part full: 1.5 MiB held goes out as 1 MiB, then 512 KiB.
    const std::size_t used = i + 1 == blocks_.size() ? lastFilled_ : kHeldBlockBytes;
    if (!sink.write(std::string_view(blocks_[i].get(), used))) return false;
  }
  return true;
}

}  // namespace orvidan::num

// Stable sorting of (key, value) pairs by 64-bit unsigned keys, and the key
// that orders doubles by value. Used to build the tracing index in linear
// time, where comparison sorts of a hundred million points would dominate.
#pragma once

#include <bit>
#include <cstdint>

namespace orvidan {

// A key whose unsigned order is the numeric order of doubles: -infinity first,
// +infinity last, -0.0 and +0.0 equal. REQUIRES: value is not NaN.
inline std::uint64_t orderKey(double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value + 0.0);  // folds -0.0 into +0.0
  return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// Sorts keys[0..count) ascending, moving values along; pairs with equal keys
// keep their order. Byte positions in which all keys agree cost one counting
// pass and no move. REQUIRES: the spare arrays hold `count` elements each; on
// return their contents are unspecified.
void radixSortByKey(std::uint64_t* keys, std::uint32_t* values, std::uint64_t* spareKeys,
                    std::uint32_t* spareValues, std::int64_t count);

}  // namespace orvidan

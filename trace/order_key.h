// The key that orders doubles by value as unsigned integers, so that sorts
// compare one integer instead of a double and a tie-break on its sign.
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

}  // namespace orvidan

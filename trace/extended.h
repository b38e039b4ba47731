// Double-extended arithmetic of the tracing: x87 long double, a 64-bit
// significand, rounding to nearest even, no traps. Values are rounded to double
// only where they are stored in a double.
#pragma once

#include <limits>

namespace orvidan {

static_assert(std::numeric_limits<long double>::digits == 64,
              "tracing needs long double with a 64-bit significand (x86-64 x87 format)");

using Extended = long double;

// The end test of the sweep: true while the rightmost X has not been passed,
// that is while rightmostX >= posX + rd with the sum formed in double-extended
// format and not rounded. False whenever a NaN is involved.
inline bool reachesRightmost(double rightmostX, double posX, double rd) {
  return static_cast<Extended>(rightmostX) >= static_cast<Extended>(posX) + rd;
}

}  // namespace orvidan

// Conversions between one double and its decimal text: exact reading of a
// number field and the shortest text that reads back to the same double.
// Pure functions over caller-owned characters; nothing is allocated.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvidan::num {

// Room for the longest text formatNumber can produce ("-2.2250738585072014e-308").
inline constexpr int kNumberTextCapacity = 32;

// Reads `field`, which must be one whole number and nothing else: an optional
// sign ('+' or '-'), decimal digits with an optional point and exponent, or
// inf, infinity or nan in any letter case. The value is correctly rounded to
// nearest; a magnitude beyond the largest double becomes an infinity and one
// below half the smallest subnormal becomes a zero, both of the field's sign.
// Returns false, leaving `value` as it was, for anything else: an empty field,
// blanks, a second sign, hexadecimal, trailing characters.
bool parseNumber(std::string_view field, double& value);

// Reads the plain decimal (digits with at most one point, no sign, no
// exponent) that starts at `at` and ends before `end` or at the first other
// character, when its digits make an integer m of at most 2^53 with k <= 22
// digits after the point: as m / 10^k, both doubles exactly, so that the one
// division, correctly rounded, gives the correctly rounded value. Returns
// where it ended, or null for anything else (no digit, more digits), which
// parseNumber's general reader then decides. Most coordinates in text take
// this path; it is inline so that line readers can use it directly.
inline const char* readPlainDecimal(const char* at, const char* end, double& magnitude) {
  // Below this, ten times the mantissa and a digit stay below 2^53.
  constexpr std::uint64_t kGrowLimit = ((std::uint64_t{1} << 53) - 9) / 10;
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::uint64_t mantissa = 0;
  int afterPoint = -1;  // digits after the point; -1 before one
  bool anyDigit = false;
  for (; at < end; ++at) {
    const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
    if (digit <= 9) {
      if (mantissa > kGrowLimit) return nullptr;
      mantissa = mantissa * 10 + digit;
      anyDigit = true;
      if (afterPoint >= 0 && ++afterPoint > 22) return nullptr;
    } else if (*at == '.' && afterPoint < 0) {
      afterPoint = 0;
    } else {
      break;
    }
  }
  if (!anyDigit) return nullptr;
  magnitude = static_cast<double>(mantissa) / kPowersOfTen[afterPoint > 0 ? afterPoint : 0];
  return at;
}

// Writes the shortest decimal text that parseNumber reads back to `value`
// bit for bit ("-0" for negative zero, "inf", "-inf", "nan" and "-nan"; a NaN
// loses its payload) into `out` and returns its length.
// REQUIRES: out has room for kNumberTextCapacity characters.
int formatNumber(double value, char* out);

}  // namespace orvidan::num

// Conversions between one double and its decimal text: exact reading of a
// number field and the shortest text that reads back to the same double.
// Pure functions over caller-owned characters; nothing is allocated.
#pragma once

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

// Writes the shortest decimal text that parseNumber reads back to `value`
// bit for bit ("-0" for negative zero, "inf", "-inf", "nan" and "-nan"; a NaN
// loses its payload) into `out` and returns its length.
// REQUIRES: out has room for kNumberTextCapacity characters.
int formatNumber(double value, char* out);

}  // namespace orvidan::num

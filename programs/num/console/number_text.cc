#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

namespace orvidan::num {
namespace {

// True for the ten decimal digits only.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when the decimal literal `digits` (no sign, already accepted by
// from_chars) has a magnitude of at least 1: its first significant digit
// stands at a power of ten of zero or more. An exponent beyond a billion is
// saturated, which cannot change the answer for any literal that fits memory.
bool magnitudeAtLeastOne(std::string_view digits) {
  constexpr long long kSaturation = 1'000'000'000LL;
  std::size_t at = 0;
  long long integerDigits = 0;
  bool significant = false;
  for (; at < digits.size() && isDigit(digits[at]); ++at) {
    if (digits[at] != '0') significant = true;
    if (significant) ++integerDigits;
  }
  long long power = integerDigits - 1;
  if (!significant) {
    power = -1;
    if (at < digits.size() && digits[at] == '.') {
      for (++at; at < digits.size() && digits[at] == '0'; ++at) --power;
    }
  }
  while (at < digits.size() && digits[at] != 'e' && digits[at] != 'E') ++at;
  if (at < digits.size()) {
    ++at;
    bool negative = false;
    if (at < digits.size() && (digits[at] == '+' || digits[at] == '-')) {
      negative = digits[at] == '-';
      ++at;
    }
    long long exponent = 0;
    for (; at < digits.size(); ++at) {
      exponent = std::min(kSaturation, exponent * 10 + (digits[at] - '0'));
    }
    power += negative ? -exponent : exponent;
  }
  return power >= 0;
}

}  // namespace

bool parseNumber(std::string_view field, double& value) {
  bool negative = false;
  std::string_view digits = field;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // from_chars takes a '-' itself but no '+'; a second sign must fail.
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return false;
  const char* const last = digits.data() + digits.size();
  double magnitude = 0.0;
  if (readPlainDecimal(digits.data(), last, magnitude) == last) {
    value = negative ? -magnitude : magnitude;
    return true;
  }
  const auto [end, error] = std::from_chars(digits.data(), last, magnitude);
  if (end != last) return false;
  if (error == std::errc::result_out_of_range) {
    magnitude = magnitudeAtLeastOne(digits) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc()) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

int formatNumber(double value, char* out) {
  const auto result = std::to_chars(out, out + kNumberTextCapacity, value);
  return static_cast<int>(result.ptr - out);
}

}  // namespace orvidan::num

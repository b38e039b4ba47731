/*
 * Checks parseNumber and formatNumber, the two directions between text and double. Accepted texts
 * are compared with the expected double bit for bit, refused ones must leave the caller's value
 * untouched, and a large set of generated decimals is held against strtod. Formatting is checked
 * on edge values, through one buffer whose used length is the return value.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace orvidan::num {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct NumberCase {
  const char* text;
  double expected;
};

void PrintTo(const NumberCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ParseNumberAccepts : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberAccepts, GivesTheCorrectlyRoundedDouble) {
  // No case expects 42, so a parse that returned true without storing anything would show in the
  // comparison.
  double value = 42.0;
  ASSERT_TRUE(parseNumber(GetParam().text, value)) << GetParam().text;
  // Bits are compared because == takes -0.0 and 0.0 for equal, and the sign of a zero is part of
  // what is tested.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(GetParam().expected))
      << GetParam().text << " gave " << value;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, ParseNumberAccepts,
    ::testing::Values(
        NumberCase{"0", 0.0}, NumberCase{"-0", -0.0}, NumberCase{"+2.5", 2.5},
        NumberCase{".5", 0.5}, NumberCase{"5.", 5.0}, NumberCase{"1E3", 1000.0},
        NumberCase{"1e+3", 1000.0}, NumberCase{"0.1", 0.1},
        // Halfway between two doubles, rounded to the even one.
        NumberCase{"9007199254740993", 9007199254740992.0},
        NumberCase{"1.7976931348623157e308", std::numeric_limits<double>::max()},
        // Past the largest double by more than half an ulp: an infinity.
        NumberCase{"1.7976931348623159e308", kInf}, NumberCase{"1e400", kInf},
        NumberCase{"-1e400", -kInf}, NumberCase{"0.0001e313", kInf},
        NumberCase{"1e999999999999999999999", kInf},
        NumberCase{"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        NumberCase{"3e-324", std::numeric_limits<double>::denorm_min()},
        NumberCase{"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        // Below half the smallest subnormal: a zero of the same sign.
        NumberCase{"2e-324", 0.0}, NumberCase{"1e-400", 0.0}, NumberCase{"-1e-400", -0.0},
        NumberCase{"100000e-330", 0.0}, NumberCase{"0.000e5", 0.0},
        NumberCase{"inf", kInf}, NumberCase{"-Infinity", -kInf}, NumberCase{"+INF", kInf}));

TEST(ParseNumber, ReadsNanOfBothSigns) {
  double value = 0.0;
  ASSERT_TRUE(parseNumber("nan", value));
  EXPECT_TRUE(std::isnan(value));
  // A NaN compares unequal to everything, itself included, so its sign can only be read with
  // signbit.
  EXPECT_FALSE(std::signbit(value));
  ASSERT_TRUE(parseNumber("-NaN", value));
  EXPECT_TRUE(std::isnan(value));
  EXPECT_TRUE(std::signbit(value));
}

class ParseNumberRefuses : public ::testing::TestWithParam<const char*> {};

TEST_P(ParseNumberRefuses, LeavesTheValueAlone) {
  double value = 42.0;
  EXPECT_FALSE(parseNumber(GetParam(), value)) << GetParam();
  EXPECT_EQ(value, 42.0);
}

INSTANTIATE_TEST_SUITE_P(NotNumbers, ParseNumberRefuses,
                         ::testing::Values("", "+", "-", "--1", "+-1", "-+1", "++1", " 1", "1 ",
                                           "1e", "1e+", "0x10", "1,5", "1.5.", "e5", ".", "abc",
                                           "1..2", "nana", "infx", "1d"));

// Plain decimals, read on a short path of their own, against the C library's
// correctly rounded reading: near the 2^53 and 22-digit limits of that path,
// with leading zeros, and ending in a point.
TEST(ParseNumber, ReadsPlainDecimalsAsStrtodDoes) {
  // The fixed seed gives the same texts in each run, so a failing text can be found again.
  std::mt19937_64 random(5514);
  // 900719925474099.3 has the digits of 2^53 + 1, which no double holds exactly.
  std::vector<std::string> texts = {"9007199254740993", "9007199254740992.5",
                                    "900719925474099.3", "0.0000000000000000000001",
                                    "0.00000000000000000000001", "123.", "00012.50"};
  for (int i = 0; i < 200000; ++i) {
    // One to 20 digits, so the digits read as a whole number fall on both sides of 2^53, which has
    // 16.
    const auto digits = 1 + random() % 20;
    const auto point = random() % (digits + 1);
    std::string text;
    // The loop runs one step past the last digit so that the point can also come at the end: with
    // 3 digits, point 0 gives ".123" and point 3 gives "123.".
    for (std::uint64_t d = 0; d <= digits; ++d) {
      if (d == point) text.push_back('.');
      if (d < digits) text.push_back(static_cast<char>('0' + random() % 10));
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    double value = 0.0;
    ASSERT_TRUE(parseNumber(text, value)) << text;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value),
              std::bit_cast<std::uint64_t>(std::strtod(text.c_str(), nullptr)))
        << text;
  }
}

TEST(FormatNumber, WritesTheShortestTextOfEdgeValues) {
  char text[kNumberTextCapacity] = {};
  const auto shown = [&text](double value) {
    // The text is cut to the returned length, so the check doesn't depend on a terminating null,
    // and it is copied because the next call reuses the buffer.
    return std::string(text, static_cast<std::size_t>(formatNumber(value, text)));
  };
  EXPECT_EQ(shown(0.1), "0.1");
  EXPECT_EQ(shown(-0.0), "-0");
  EXPECT_EQ(shown(kInf), "inf");
  EXPECT_EQ(shown(-kInf), "-inf");
  EXPECT_EQ(shown(1e300), "1e+300");
  // A long result: sign, 17 digits, point and "e-308" make 24 characters.
  EXPECT_EQ(shown(-std::numeric_limits<double>::min()), "-2.2250738585072014e-308");
}

}  // namespace
}  // namespace orvidan::num

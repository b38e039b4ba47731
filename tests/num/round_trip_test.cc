// Export followed by import gives back every coordinate bit for bit, and the
// binary records do too.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "point_records.h"
#include "points_text.h"
#include "text_points.h"
#include "bits.h"
#include "string_sink.h"

namespace orvidan::num {
namespace {

using testing::bitsOf;
using testing::pointListOf;
using testing::StringSink;

// Doubles from every corner of the format: random bit patterns (NaNs
// excepted), random subnormals, and the values at the edges.
std::vector<std::pair<double, double>> awkwardPoints() {
  // The seed is fixed and the standard defines this generator's output exactly, so a failing value
  // comes back on the next run.
  std::mt19937_64 random(20050804);
  const auto anyDouble = [&random] {
    // NaNs are drawn again because text keeps no more of them than the sign, so a random payload
    // would be lost on the way. Infinities may pass.
    for (;;) {
      const double value = std::bit_cast<double>(random());
      if (!std::isnan(value)) return value;
    }
  };
  const auto subnormal = [&random] {
    // The mask keeps the 52 fraction bits and leaves the exponent zero, which makes the value
    // subnormal or, if all bits are clear, zero. A second draw supplies the sign bit.
    const std::uint64_t bits = random() & ((std::uint64_t{1} << 52) - 1);
    return std::bit_cast<double>(bits | (random() & (std::uint64_t{1} << 63)));
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The literal 9007199254740993.0 is 2^53 + 1, which no double holds, so the list really stores
  // 9007199254740992.
  std::vector<std::pair<double, double>> points = {
      {-0.0, 0.0},
      {inf, -inf},
      {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()},
      {std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min()},
      {-std::numeric_limits<double>::denorm_min(), 0.1},
      {1.0 / 3.0, 2.0 / 3.0},
      {9007199254740993.0, 1e23},
  };
  for (int i = 0; i < 5000; ++i) points.emplace_back(anyDouble(), anyDouble());
  for (int i = 0; i < 1000; ++i) points.emplace_back(subnormal(), subnormal());
  return points;
}

TEST(RoundTrip, TextGivesBackEveryBit) {
  const auto points = awkwardPoints();
  StringSink text;
  ASSERT_TRUE(writePointsText(pointListOf(points), text));
  const TextPoints back = parseTextPoints(text.text);
  ASSERT_EQ(back.status, TextStatus::ok) << back.badLineNumber << ": " << back.badLine;
  EXPECT_EQ(bitsOf(back.points), bitsOf(points));
}

TEST(RoundTrip, TextKeepsNanAndItsSign) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  StringSink text;
  ASSERT_TRUE(writePointsText(pointListOf({{nan, -nan}}), text));
  // A NaN is written as a bare word with its sign, so this test checks signs and not whole bit
  // patterns.
  EXPECT_EQ(text.text, "nan -nan\n");
  const TextPoints back = parseTextPoints(text.text);
  ASSERT_EQ(back.points.count, 1);
  EXPECT_TRUE(std::isnan(back.points.slots[0].x) && !std::signbit(back.points.slots[0].x));
  EXPECT_TRUE(std::isnan(back.points.slots[0].y) && std::signbit(back.points.slots[0].y));
}

TEST(RoundTrip, RecordsGiveBackEveryBitIncludingNanPayloads) {
  auto points = awkwardPoints();
  // The first pattern is a signaling NaN with the smallest payload, the second a negative quiet
  // NaN with a payload. Both are added here and not in awkwardPoints, whose values also go through
  // text.
  points.emplace_back(std::bit_cast<double>(std::uint64_t{0x7ff0000000000001}),
                      std::bit_cast<double>(std::uint64_t{0xfff8dead0000beef}));
  StringSink file;
  ASSERT_TRUE(writePointFile(pointListOf(points), file));
  ASSERT_EQ(file.text.size(), points.size() * 16);
  // Three bytes are less than one 16-byte record. Decoding must still yield the whole points, and
  // trailingBytes reports the remainder.
  const std::string bytes = file.text + "abc";
  HeapArray<char> block;
  ASSERT_TRUE(block.allocate(static_cast<std::int64_t>(bytes.size())));
  std::memcpy(block.data(), bytes.data(), bytes.size());
  PointList back;
  decodePointFile(block, static_cast<std::int64_t>(bytes.size()), back);
  // Decoding leaves the caller's block empty, so its bytes must not be used afterwards.
  EXPECT_EQ(block.data(), nullptr);
  EXPECT_EQ(trailingBytes(bytes), 3);
  EXPECT_EQ(bitsOf(back), bitsOf(points));
}

TEST(RoundTrip, RecordsAreLittleEndianXThenY) {
  StringSink file;
  ASSERT_TRUE(writePointFile(pointListOf({{1.0, -2.0}}), file));
  // 1.0 is 0x3ff0000000000000 and -2.0 is 0xc000000000000000, so with the low byte first the
  // nonzero bytes end each half. The length is given because the literal contains NUL bytes.
  EXPECT_EQ(file.text, std::string("\0\0\0\0\0\0\xf0\x3f\0\0\0\0\0\0\0\xc0", 16));
}

TEST(RoundTrip, AFailingSinkIsReported) {
  StringSink text;
  text.writesLeft = 2;
  EXPECT_FALSE(writePointsText(pointListOf({{1, 2}, {3, 4}, {5, 6}}), text));
  StringSink file;
  file.writesLeft = 0;
  EXPECT_FALSE(writePointFile(pointListOf({{1, 2}}), file));
}

}  // namespace
}  // namespace orvidan::num

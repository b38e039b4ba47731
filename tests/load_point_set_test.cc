/*
 * Runs loadPointSet on files written into a scratch directory and checks its return value, its
 * Czech messages and the points it stores. The fixture's load() hands back the printed text, while
 * result_ and points_ keep the rest for the test to compare with an independent decoding of the
 * same bytes.
 */
#include "load_point_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "program_run.h"

namespace orvidan {
namespace {

using testing::Point;

class LoadPointSetTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_.file("field.num"); }

  // Loads `bytes` from a file and returns what the loader printed.
  std::string load(const std::string& bytes) {
    testing::writeFile(path(), bytes);
    ::testing::internal::CaptureStdout();
    result_ = loadPointSet(path().c_str(), points_);
    return ::testing::internal::GetCapturedStdout();
  }

  testing::ScratchDir dir_;
  PointSet points_;
  // Bytes of the whole records loaded, not the file's length, or -1 when the file cannot be
  // opened.
  std::int64_t result_ = 0;
};

struct SizeCase {
  std::size_t bytes;
  std::int64_t count;
};

// GoogleTest finds this by argument-dependent lookup and shows a failing case by its file size.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.bytes << " bytes"; }

class LoadPointSetSizes : public LoadPointSetTest,
                          public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LoadPointSetSizes, ReportsSizeAndWholeRecords) {
  const SizeCase& c = GetParam();
  std::string bytes(c.bytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  // The size printed counts a partial record too, the point count does not: 40 bytes print 40 and
  // 2, and the loader then returns 32.
  const std::string expected = "Velikost souboru: " + std::to_string(c.bytes) +
                               " bytu\nPocet bodu: " + std::to_string(c.count) + "\n\n";
  EXPECT_EQ(load(bytes), expected);
  EXPECT_EQ(result_, c.count * 16);
  ASSERT_EQ(points_.count, c.count);
  const auto decoded = testing::decodePoints(bytes);
  for (std::int64_t i = 0; i < c.count; ++i) {
    // Bits are compared because == would miss a changed sign of zero.
    EXPECT_EQ(std::memcmp(&points_.xs[i], &decoded[static_cast<std::size_t>(i)].first, 8), 0);
    EXPECT_EQ(std::memcmp(&points_.ys[i], &decoded[static_cast<std::size_t>(i)].second, 8), 0);
    // Each loaded point must start out active.
    EXPECT_EQ(points_.active[i], 1);
  }
}

// 1048576 and more bytes span several read chunks, 1048584 with a record cut
// at a chunk's edge.
INSTANTIATE_TEST_SUITE_P(Bytes, LoadPointSetSizes,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{15, 0}, SizeCase{16, 1},
                                           SizeCase{40, 2}, SizeCase{1048576, 65536},
                                           SizeCase{1048584 + 16 * 3 + 5, 65539}));

TEST_F(LoadPointSetTest, CopiesInfinitiesNansAndNegativeZeroBitForBit) {
  const double nanWithPayload = std::bit_cast<double>(0x7ff8dead0000beefULL);
  const std::string bytes =
      testing::encodePoints({{std::numeric_limits<double>::infinity(), -0.0},
                             {nanWithPayload, -std::numeric_limits<double>::infinity()}});
  load(bytes);
  ASSERT_EQ(points_.count, 2);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(points_.ys[0]), 0x8000000000000000ULL);
  // A NaN is unequal even to itself, so its payload can be checked only as an integer.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(points_.xs[1]), 0x7ff8dead0000beefULL);
  EXPECT_TRUE(std::isinf(points_.xs[0]));
}

// Both failures are captured together, so each call must print its message exactly once.
TEST_F(LoadPointSetTest, MissingFileAndDirectoryCannotBeOpened) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(loadPointSet(dir_.file("missing.num").c_str(), points_), -1);
  EXPECT_EQ(loadPointSet(dir_.path().c_str(), points_), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Chyba: soubor nelze otevrit\nChyba: soubor nelze otevrit\n");
}

}  // namespace
}  // namespace orvidan

/*
 * Runs loadPointField on files written byte for byte into a scratch directory and checks its
 * status, size, count, stored coordinates and silence on stdout. The fixture's load() writes the
 * bytes, calls the loader under capture and returns the printed text; the outcome stays in result_
 * and field_ for the test to examine.
 */
#include "load_point_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "program_run.h"

namespace orvidan {
namespace {

using testing::Point;

// GoogleTest builds a new fixture for each test and parameter, so no case sees another's
// directory, field or result.
class LoadPointFieldTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_.file("field.num"); }

  // Loads `bytes` from a file and returns what the loader printed: nothing.
  std::string load(const std::string& bytes) {
    // The file is written before the capture starts, so the returned text holds only the loader's
    // output.
    testing::writeFile(path(), bytes);
    ::testing::internal::CaptureStdout();
    result_ = loadPointField(path().c_str(), field_);
    return ::testing::internal::GetCapturedStdout();
  }

  testing::ScratchDir dir_;
  PointField field_;
  PointFileLoad result_;
};

// A file length and the whole 16-byte records in it: 40 bytes give 2 with 8 left over, 1048637
// give 65539 with 13 left over.
struct SizeCase {
  std::size_t bytes;
  std::int64_t count;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.bytes << " bytes"; }

class LoadPointFieldSizes : public LoadPointFieldTest,
                            public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LoadPointFieldSizes, ReportsSizeAndWholeRecords) {
  const SizeCase& c = GetParam();
  std::string bytes(c.bytes, '\0');
  // Steps of 7 modulo 256 repeat only after 256 bytes, so 16 records in a row all differ and a
  // shifted or swapped one is noticed.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  EXPECT_EQ(load(bytes), "");
  EXPECT_EQ(result_.status, Status::ok);
  EXPECT_EQ(result_.size, static_cast<std::int64_t>(c.bytes));
  EXPECT_EQ(result_.count, c.count);
  // Stops the test on a wrong count, before the loop indexes the arrays.
  ASSERT_EQ(field_.size(), c.count);
  const auto decoded = testing::decodePoints(bytes);
  for (std::int64_t i = 0; i < c.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    EXPECT_EQ(std::memcmp(&field_.xs()[at], &decoded[at].first, 8), 0);
    EXPECT_EQ(std::memcmp(&field_.ys()[at], &decoded[at].second, 8), 0);
  }
}

// 1048576 and more bytes span several read chunks, 1048584 with a record cut
// at a chunk's edge.
INSTANTIATE_TEST_SUITE_P(Bytes, LoadPointFieldSizes,
                         ::testing::Values(SizeCase{0, 0}, SizeCase{15, 0}, SizeCase{16, 1},
                                           SizeCase{40, 2}, SizeCase{1048576, 65536},
                                           SizeCase{1048584 + 16 * 3 + 5, 65539}));

TEST_F(LoadPointFieldTest, CopiesInfinitiesNansAndNegativeZeroBitForBit) {
  const double nanWithPayload = std::bit_cast<double>(0x7ff8dead0000beefULL);
  const std::string bytes =
      testing::encodePoints({{std::numeric_limits<double>::infinity(), -0.0},
                             {nanWithPayload, -std::numeric_limits<double>::infinity()}});
  load(bytes);
  ASSERT_EQ(field_.size(), 2);
  // -0.0 compares equal to 0.0, so only the bits show that the sign survived.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(field_.ys()[0]), 0x8000000000000000ULL);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(field_.xs()[1]), 0x7ff8dead0000beefULL);
  EXPECT_TRUE(std::isinf(field_.xs()[0]));
}

TEST_F(LoadPointFieldTest, MissingFileAndDirectoryCannotBeOpened) {
  ::testing::internal::CaptureStdout();
  for (const std::string& name : {dir_.file("missing.num"), dir_.path()}) {
    const PointFileLoad result = loadPointField(name.c_str(), field_);
    EXPECT_EQ(result.status, Status::cannotOpen) << name;
    EXPECT_EQ(result.size, 0) << name;
    EXPECT_EQ(field_.size(), 0) << name;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace orvidan

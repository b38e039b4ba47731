// CentroidFile against CentroidList on the same trace: every centroid and
// every figure of it, read back in blocks that cross the write buffer's; a
// disk that fills stops the trace and says so; no folder, no file.
#include "orvidan/centroid_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "chain_fields.h"
#include "orvidan/trace.h"
#include "system_calls.h"
#include "system_calls_swap.h"
#include "trace_run.h"

namespace orvidan {
namespace {

// Keeps every centroid whole.
class WholeCentroids final : public CentroidSink {
 public:
  // Always true, so this sink never stops the sweep early.
  bool centroid(const Centroid& c) override {
    kept.push_back(c);
    return true;
  }
  std::vector<Centroid> kept;
};

// Coordinates are compared by their bits, so 0.0 and -0.0 differ and a NaN equals itself; a plain
// == would do the opposite on both.
bool same(const Centroid& a, const Centroid& b) {
  return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
         std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
         a.record == b.record && a.absorbed == b.absorbed && a.chain == b.chain &&
         a.absorbedSoFar == b.absorbedSoFar && a.isletsSoFar == b.isletsSoFar;
}

TraceOptions options() {
  TraceOptions o;
  o.rd = 0.5;
  o.cyd = 0.5;
  return o;
}

TEST(CentroidFile, KeepsWhatTheTraceMadeInOrder) {
  const testing::FieldArrays arrays(testing::chainField(3, 30000));
  WholeCentroids want;
  trace(arrays.xs, arrays.ys, options(), want);
  // More than 4000 centroids make the loop below take at least five reads of 997.
  ASSERT_GT(want.kept.size(), 4000U);
  CentroidFile file;
  ASSERT_EQ(file.create(), Status::ok);
  const TraceSummary summary = trace(arrays.xs, arrays.ys, options(), file);
  EXPECT_EQ(file.status(), Status::ok);
  // Fatal on a mismatch, because the loop below runs to file.size() and indexes want.kept with it.
  ASSERT_EQ(file.size(), static_cast<std::int64_t>(want.kept.size()));
  EXPECT_EQ(summary.records, file.size());
  // Blocks of a prime size, which cross the buffer's 64 KiB.
  constexpr std::int64_t kBlock = 997;
  std::vector<Centroid> block(kBlock);
  for (std::int64_t first = 0; first < file.size(); first += kBlock) {
    // The last block may be short: of 4001 centroids, the read from 3988 takes 13.
    const std::int64_t count = std::min(kBlock, file.size() - first);
    ASSERT_EQ(file.read(first, count, block.data()), Status::ok);
    for (std::int64_t k = 0; k < count; ++k) {
      ASSERT_TRUE(
          same(block[static_cast<std::size_t>(k)], want.kept[static_cast<std::size_t>(first + k)]))
          << "centroid " << first + k;
    }
  }
}

// Fails as pwrite does on a full disk: nothing written, -1 returned and the reason in errno.
ssize_t fullDisk(int, const void*, size_t, off_t) {
  errno = ENOSPC;
  return -1;
}

TEST(CentroidFile, AFullDiskStopsTheTrace) {
  const testing::FieldArrays arrays(testing::chainField(3, 30000));
  CentroidFile file;
  ASSERT_EQ(file.create(), Status::ok);
  // Only pwrite is replaced in this copy; the other calls stay real.
  SystemCalls full = posixSystemCalls();
  full.pwrite = fullDisk;
  const testing::SystemCallsSwap swap(full);
  const TraceSummary summary = trace(arrays.xs, arrays.ys, options(), file);
  EXPECT_EQ(summary.end, SweepEnd::stopped);
  EXPECT_EQ(file.status(), Status::cannotWrite);
}

TEST(CentroidFile, NoFolderNoFile) {
  ::setenv("TMPDIR", "/nonexistent/folder", 1);
  SystemCalls noTemporary = posixSystemCalls();
  noTemporary.open = [](const char* path, int flags, mode_t mode) {
    // O_TMPFILE has several bits, O_DIRECTORY among them, so the whole mask is compared; a test
    // for non-zero would also catch a plain open of a directory.
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    // A named file still goes to the real open, which fails because neither TMPDIR nor the folder
    // given to create exists.
    return posixSystemCalls().open(path, flags, mode);
  };
  const testing::SystemCallsSwap swap(noTemporary);
  CentroidFile file;
  EXPECT_EQ(file.create("/nonexistent/too"), Status::cannotCreate);
  // After a failed create the sink refuses the centroid and its size stays 0.
  EXPECT_FALSE(file.centroid(Centroid{}));
  EXPECT_EQ(file.size(), 0);
  ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace orvidan

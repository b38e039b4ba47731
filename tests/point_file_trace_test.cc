// tracePointFile: the index built straight from a point file, read in shares
// by every thread of the build, must be the index of the same field in
// memory: every centroid, label and figure of trace() at every thread
// count. A file that shrinks or changes between the build's passes over it,
// faults injected into pread through the system call table on every reader
// thread at once, must end with Status::cannotRead and nothing traced.
// Run under ThreadSanitizer by the tsan preset.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "orvidan/trace.h"
#include "orvidan/trace_point_file.h"
#include "point_record.h"
#include "program_run.h"
#include "same_trace.h"
#include "system_calls.h"
#include "system_calls_swap.h"
#include "trace_run.h"

namespace orvidan::testing {
namespace {

// A field above the size where trace() builds on several threads, and
// larger than a reader's chunk on every thread: uniform points with columns
// of one X and rows of one Y, a few NaN and infinite coordinates.
std::vector<Point> largeField() {
  constexpr std::int64_t kPoints = 300001;
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Point> field;
  for (std::int64_t i = 0; i < kPoints; ++i) {
    double x = unit(random);
    double y = unit(random);
    if (i % 89 == 0) x = 0.75;
    if (i % 1009 == 0) y = 0.5;
    if (i % 40009 == 11) x = std::numeric_limits<double>::quiet_NaN();
    if (i % 60013 == 5) x = -std::numeric_limits<double>::infinity();
    if (i % 70001 == 3) y = std::numeric_limits<double>::infinity();
    field.emplace_back(x, y);
  }
  return field;
}

class ParallelPointFileTrace : public ::testing::Test {
 protected:
  // Writes `field` with `tail` bytes of a partial record after it and opens it.
  void writeAndOpen(const std::vector<Point>& field, int tail = 0) {
    writeFile(path_, encodePoints(field) + std::string(static_cast<std::size_t>(tail), '\x7f'));
    input_ = FileDescriptor(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(input_.isOpen());
  }

  ScratchDir dir_;
  const std::string path_ = dir_.file("field.num");
  FileDescriptor input_;
};

TEST_F(ParallelPointFileTrace, GivesTheTraceOfTheFieldInMemoryAtEveryThreadCount) {
  struct Case {
    const char* what;
    std::vector<Point> field;
    double rd;
    double cyd;
    int tail;
  };
  const Case cases[] = {
      {"large field", largeField(), 0.002, 0.5, 0},
      {"large field, a partial record after it", largeField(), 0.01, 0.2, 9},
      {"small field, built on one thread", {{0, 0}, {0.5, 1}, {3, 0}, {3.5, 4}, {4, 0}}, 1, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeAndOpen(c.field, c.tail);
    const FieldArrays arrays(c.field);
    TraceOptions options = everythingOnOneThread(c.rd, c.cyd);
    CentroidList want;
    const TraceSummary wanted = trace(arrays.xs, arrays.ys, options, want);
    ASSERT_EQ(wanted.status, Status::ok);
    // 61 threads: more than the CPUs, shares shorter than a reader's chunk.
    for (const int threads : {1, 2, 15, 61}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      options.threads = threads;
      CentroidList got;
      const TraceSummary summary =
          tracePointFile(input_.get(), static_cast<std::int64_t>(c.field.size()), options, got);
      expectSameTrace(summary, got, wanted, want);
    }
  }
}

// Every reader thread's pread goes through this plan; the build's passes
// are separated by the team's runs, so "after the first pass" is the moment
// the file's bytes have all been delivered once.
struct PassFault {
  std::int64_t fileBytes = 0;
  int changesFromPass = 0;  // 2 or 3: reads of that pass on see the change
  enum Kind { shrinks, xTurnsNan, everyXZero, readFails } kind = shrinks;
  std::atomic<std::int64_t> delivered{0};
};

PassFault fault;

ssize_t preadWithFault(int fd, void* buffer, size_t bytes, off_t offset) {
  const bool changed = fault.delivered.load() >= (fault.changesFromPass - 1) * fault.fileBytes;
  if (changed && fault.kind == PassFault::readFails) {
    errno = EIO;
    return -1;
  }
  // Shrunk to half its records.
  if (changed && fault.kind == PassFault::shrinks) {
    const off_t end = fault.fileBytes / 32 * 16;
    if (offset >= end) return 0;
    bytes = std::min(bytes, static_cast<size_t>(end - offset));
  }
  const ssize_t got = posixSystemCalls().pread(fd, buffer, bytes, offset);
  if (got <= 0) return got;
  fault.delivered.fetch_add(got);
  if (changed && fault.kind != PassFault::shrinks) {
    // The whole records of the request, by their offset in the file.
    auto* bytesRead = static_cast<unsigned char*>(buffer);
    for (std::int64_t at = (16 - offset % 16) % 16; at + 16 <= got; at += 16) {
      const std::int64_t record = (offset + at) / 16;
      if (fault.kind == PassFault::everyXZero) encodeCoordinate(0.0, bytesRead + at);
      if (fault.kind == PassFault::xTurnsNan && record % 1000 == 0) {
        encodeCoordinate(std::numeric_limits<double>::quiet_NaN(), bytesRead + at);
      }
    }
  }
  return got;
}

TEST_F(ParallelPointFileTrace, FileThatShrinksOrChangesBetweenPassesCannotBeRead) {
  struct Case {
    const char* what;
    PassFault::Kind kind;
    int fromPass;
  };
  const Case cases[] = {
      {"shrinks after the first pass", PassFault::shrinks, 2},
      {"shrinks after the second pass", PassFault::shrinks, 3},
      {"reads fail from the second pass", PassFault::readFails, 2},
      {"X turns NaN for the count", PassFault::xTurnsNan, 2},
      {"X turns NaN for the scatter", PassFault::xTurnsNan, 3},
      {"every X moves to the first bucket for the scatter", PassFault::everyXZero, 3},
  };
  const std::vector<Point> field = largeField();
  writeAndOpen(field);
  SystemCalls faulty = posixSystemCalls();
  faulty.pread = preadWithFault;
  const SystemCallsSwap swap(faulty);
  for (const Case& c : cases) {
    for (const int threads : {1, 2, 15}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(threads) + " threads");
      fault.fileBytes = static_cast<std::int64_t>(field.size()) * 16;
      fault.changesFromPass = c.fromPass;
      fault.kind = c.kind;
      fault.delivered = 0;
      TraceOptions options;
      options.rd = 0.002;
      options.labels = true;
      options.threads = threads;
      CentroidList got;
      const TraceSummary summary =
          tracePointFile(input_.get(), static_cast<std::int64_t>(field.size()), options, got);
      EXPECT_EQ(summary.status, Status::cannotRead);
      EXPECT_EQ(summary.end, SweepEnd::notRun);
      EXPECT_EQ(summary.records, 0);
      EXPECT_TRUE(summary.labels.empty());
      EXPECT_TRUE(got.xs.empty());
    }
  }
}

}  // namespace
}  // namespace orvidan::testing

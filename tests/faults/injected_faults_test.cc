// Faults that no whole-program test can provoke on demand, injected through
// the system call table into a real tracing run on real files: reads that fail
// or come up short, a file that shrinks or changes between the passes that
// read it, writes that fail after part of the records, closes that fail. Each
// test compares everything the run prints and the output file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "expected_output.h"
#include "fault_fields.h"
#include "point_record.h"
#include "program_run.h"
#include "stdout_capture.h"
#include "system_calls.h"
#include "trace_field.h"

namespace orvidan::testing {
namespace {

// What the injected calls do; reset before every test.
struct FaultPlan {
  long long readableBytes = -1;   // reads deliver this many bytes in all, then end
  bool readFailsAtEnd = false;    // ... and then fail instead of ending
  size_t readPiece = 0;           // most bytes one read delivers; 0: no limit
  long long writableBytes = -1;   // writes accept this many bytes in all
  bool writeStallsAtEnd = false;  // ... and then return 0 instead of failing
  bool outputCloseFails = false;
  bool inputCloseFails = false;
  int interruptions = 0;  // the first this many opens, reads and writes fail with EINTR
  // Once reads have delivered this many bytes, the first record's X reads as
  // changedX: another process wrote it between two passes over the file.
  long long changesAfterBytes = -1;
  double changedX = 0.0;
  long long delivered = 0;  // bytes all reads delivered
  int inputFd = -1;
  int outputFd = -1;
};

FaultPlan plan;

// True, with errno EINTR, while the plan still has interruptions to deliver.
bool interrupted() {
  if (plan.interruptions == 0) return false;
  --plan.interruptions;
  errno = EINTR;
  return true;
}

int openRecording(const char* path, int flags, mode_t mode) {
  if (interrupted()) return -1;
  const int fd = posixSystemCalls().open(path, flags, mode);
  ((flags & O_ACCMODE) == O_RDONLY ? plan.inputFd : plan.outputFd) = fd;
  return fd;
}

// A regular input is read with pread, a pass over the file at a time; a
// pipe with read. Both deliver the file as the plan says.
template <class Read>
ssize_t readFaulty(size_t bytes, const Read& read) {
  if (interrupted()) return -1;
  if (plan.readPiece > 0) bytes = std::min(bytes, plan.readPiece);
  if (plan.readableBytes >= 0) {
    if (plan.readableBytes == 0) {
      if (!plan.readFailsAtEnd) return 0;
      errno = EIO;
      return -1;
    }
    bytes = std::min(bytes, static_cast<size_t>(plan.readableBytes));
  }
  const ssize_t got = read(bytes);
  if (got > 0 && plan.readableBytes >= 0) plan.readableBytes -= got;
  return got;
}

ssize_t readInOrder(int fd, void* buffer, size_t bytes) {
  return readFaulty(bytes,
                    [&](size_t wanted) { return posixSystemCalls().read(fd, buffer, wanted); });
}

ssize_t readAt(int fd, void* buffer, size_t bytes, off_t offset) {
  const bool changed = plan.changesAfterBytes >= 0 && plan.delivered >= plan.changesAfterBytes;
  const ssize_t got = readFaulty(
      bytes, [&](size_t wanted) { return posixSystemCalls().pread(fd, buffer, wanted, offset); });
  if (got <= 0) return got;
  plan.delivered += got;
  // The first record's X: bytes [0, 8) of the file.
  if (changed && offset < 8) {
    unsigned char x[8];
    encodeCoordinate(plan.changedX, x);
    const auto from = static_cast<size_t>(offset);
    std::memcpy(buffer, x + from, std::min(static_cast<size_t>(got), 8 - from));
  }
  return got;
}

ssize_t writeFaulty(int fd, const void* buffer, size_t bytes) {
  if (interrupted()) return -1;
  if (plan.writableBytes >= 0) {
    if (plan.writableBytes == 0) {
      if (plan.writeStallsAtEnd) return 0;
      errno = ENOSPC;
      return -1;
    }
    bytes = std::min(bytes, static_cast<size_t>(plan.writableBytes));
  }
  const ssize_t written = posixSystemCalls().write(fd, buffer, bytes);
  if (written > 0 && plan.writableBytes >= 0) plan.writableBytes -= written;
  return written;
}

// Really closes the descriptor, so nothing leaks, and then reports a failure
// where the plan asks for one. A closed descriptor's number is forgotten: the
// output is usually opened under the number the input had.
int closeFaulty(int fd) {
  const int result = posixSystemCalls().close(fd);
  const bool fails = (fd == plan.outputFd && plan.outputCloseFails) ||
                     (fd == plan.inputFd && plan.inputCloseFails);
  if (fd == plan.inputFd) plan.inputFd = -1;
  if (fd == plan.outputFd) plan.outputFd = -1;
  if (!fails) return result;
  errno = EIO;
  return -1;
}

class InjectedFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plan = FaultPlan{};
    systemCalls().open = openRecording;
    systemCalls().read = readInOrder;
    systemCalls().pread = readAt;
    systemCalls().write = writeFaulty;
    systemCalls().close = closeFaulty;
  }
  void TearDown() override { systemCalls() = posixSystemCalls(); }

  std::string trace(const std::vector<Point>& field, double rd, double cyd) {
    writeFile(fic_, encodePoints(field));
    StdoutCapture capture;
    traceField(fic_.c_str(), foc_.c_str(), rd, cyd);
    return capture.take();
  }

  ScratchDir dir_;
  const std::string fic_ = dir_.file("in.num");
  const std::string foc_ = dir_.file("out.num");
};

// A read that fails, or that delivers fewer bytes than the size promised (the
// file shrank after its size was taken), loses the data: the loader says so
// and the run ends without creating the output.
TEST_F(InjectedFaultTest, ReadThatCannotDeliverTheFileLosesTheData) {
  struct Case {
    const char* what;
    long long readableBytes;
    bool readFailsAtEnd;
    size_t readPiece;
  };
  const Case cases[] = {
      {"first read fails", 0, true, 0},
      {"read fails after two records", 32, true, 0},
      {"file ends after two records", 32, false, 0},
      {"file ends in the middle of a record", 40, false, 0},
      {"file ends early, read in pieces of 3 bytes", 79, false, 3},
      {"file is empty when read", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plan.readableBytes = c.readableBytes;
    plan.readFailsAtEnd = c.readFailsAtEnd;
    plan.readPiece = c.readPiece;
    EXPECT_EQ(trace(kWorkedExample, 1, 0.5), sizeAndCount(80, 5) + cannotRead());
    EXPECT_FALSE(fileExists(foc_));
  }
}

// The build reads a regular input once for every pass it makes over the
// points. A file that shrinks after a pass, or whose records change between
// two passes so that they no longer fit what the earlier pass counted, loses
// the data like a short read: nothing is written out of place, the output is
// never created.
TEST_F(InjectedFaultTest, FileThatShrinksOrChangesBetweenPassesLosesTheData) {
  struct Case {
    const char* what;
    std::vector<Point> field;
    long long readableBytes;
    long long changesAfterBytes;
    double changedX;
  };
  const double nan = std::nan("");
  // 5000 points: 19 buckets of X, so a moved X lands in a bucket whose
  // room is already full.
  const std::vector<Point> field = row();
  const long long rowBytes = 16LL * static_cast<long long>(field.size());
  const Case cases[] = {
      {"shrinks to nothing after the first pass", kWorkedExample, 80, -1, 0},
      {"shrinks by a record after the second pass", kWorkedExample, 2 * 80 + 64, -1, 0},
      {"an X turns NaN for the count", kWorkedExample, -1, 80, nan},
      {"an X turns NaN for the scatter", kWorkedExample, -1, 2 * 80, nan},
      {"an X moves to another bucket for the scatter", field, -1, 2 * rowBytes, 4999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plan = FaultPlan{};
    plan.readableBytes = c.readableBytes;
    plan.changesAfterBytes = c.changesAfterBytes;
    plan.changedX = c.changedX;
    const auto points = static_cast<long long>(c.field.size());
    EXPECT_EQ(trace(c.field, 0.5, 1), sizeAndCount(16 * points, points) + cannotRead());
    EXPECT_FALSE(fileExists(foc_));
  }
}

// Reads that deliver the file in small pieces are no fault: the run is the
// same as with one read.
TEST_F(InjectedFaultTest, ReadsInPiecesLoadTheWholeFile) {
  for (const size_t piece : {1, 7, 16, 17}) {
    SCOPED_TRACE(piece);
    plan.readPiece = piece;
    EXPECT_EQ(
        trace(kWorkedExample, 1, 0.5),
        sizeAndCount(80, 5) + sweepOpening(fic_, foc_, "0.000000,4.000000") + statistics(1, 2, 1));
    EXPECT_EQ(readFile(foc_), encodePoints(kWorkedExampleRecords));
  }
}

// Calls that a signal interrupts before they do anything are made again:
// every open, read and write failing first with EINTR changes nothing.
TEST_F(InjectedFaultTest, InterruptedCallsAreRepeated) {
  for (const int interruptions : {1, 2, 3, 5, 8}) {
    SCOPED_TRACE(interruptions);
    plan.interruptions = interruptions;
    plan.readPiece = 16;
    EXPECT_EQ(
        trace(kWorkedExample, 1, 0.5),
        sizeAndCount(80, 5) + sweepOpening(fic_, foc_, "0.000000,4.000000") + statistics(1, 2, 1));
    EXPECT_EQ(readFile(foc_), encodePoints(kWorkedExampleRecords));
    EXPECT_EQ(plan.interruptions, 0);
  }
}

// A write that fails after part of the records: the failure is reported once,
// the count of written records is the whole records the file holds, and the
// other statistics are those of the first record the file does not hold, as
// if the sweep had stopped there.
TEST_F(InjectedFaultTest, WriteFailingPartwayCountsOnlyStoredRecords) {
  struct Case {
    const char* what;
    std::vector<Point> field;
    long long writableBytes;
    bool writeStallsAtEnd;
    std::string limits;
    std::string statisticsLines;
  };
  const std::vector<Point> field = row();
  const Case cases[] = {
      // Records 0-2 and half of record 3 fit; record 3 came with 4 points
      // absorbed and 3 islets.
      {"first flush, mid-record", field, 3 * 16 + 8, false, "0.000000,4999.000000",
       statistics(4996, 3, 3)},
      {"first flush, write stalls", field, 3 * 16, true, "0.000000,4999.000000",
       statistics(4996, 3, 3)},
      {"second flush", field, 4098 * 16, false, "0.000000,4999.000000",
       statistics(901, 4098, 4098)},
      {"last flush, at finish", field, 4999 * 16 + 15, false, "0.000000,4999.000000",
       statistics(0, 4999, 4999)},
      // The worked example's second record (3.5, 0) absorbed points 2 and 4.
      {"worked example, second record", kWorkedExample, 16, false, "0.000000,4.000000",
       statistics(1, 1, 1)},
      {"nothing fits", kWorkedExample, 0, false, "0.000000,4.000000", statistics(3, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plan.writableBytes = c.writableBytes;
    plan.writeStallsAtEnd = c.writeStallsAtEnd;
    const double rd = c.field.size() == kWorkedExample.size() ? 1 : 0.5;
    const double cyd = c.field.size() == kWorkedExample.size() ? 0.5 : 1;
    const long long points = static_cast<long long>(c.field.size());
    EXPECT_EQ(trace(c.field, rd, cyd), sizeAndCount(16 * points, points) +
                                           sweepOpening(fic_, foc_, c.limits) + cannotWrite(foc_) +
                                           c.statisticsLines);
    const std::string records =
        encodePoints(c.field.size() == kWorkedExample.size() ? kWorkedExampleRecords : c.field);
    EXPECT_EQ(readFile(foc_), records.substr(0, static_cast<size_t>(c.writableBytes)));
  }
}

// A close of the output that fails may have lost buffered data: it is
// reported like a failed write, before the statistics, which stand as traced.
TEST_F(InjectedFaultTest, FailingCloseOfTheOutputIsReported) {
  plan.outputCloseFails = true;
  EXPECT_EQ(trace(kWorkedExample, 1, 0.5), sizeAndCount(80, 5) +
                                               sweepOpening(fic_, foc_, "0.000000,4.000000") +
                                               cannotWrite(foc_) + statistics(1, 2, 1));
  EXPECT_EQ(readFile(foc_), encodePoints(kWorkedExampleRecords));
}

// The input has been read whole when it is closed: a failing close loses
// nothing and the run goes on as usual.
TEST_F(InjectedFaultTest, FailingCloseOfTheInputChangesNothing) {
  plan.inputCloseFails = true;
  EXPECT_EQ(
      trace(kWorkedExample, 1, 0.5),
      sizeAndCount(80, 5) + sweepOpening(fic_, foc_, "0.000000,4.000000") + statistics(1, 2, 1));
  EXPECT_EQ(readFile(foc_), encodePoints(kWorkedExampleRecords));
}

}  // namespace
}  // namespace orvidan::testing

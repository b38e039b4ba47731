// Fuzz target: a whole tracing run whose output file fails at any point.
//
// Input layout: byte 0 picks the settings and the field, bytes 1-2 how many
// bytes the output accepts (little-endian), byte 3 how it fails, the rest the
// field's points:
//   byte 0 bits 0-2: rd from kRadii; bit 3: cyd 1 instead of 0.5;
//   byte 0 bit 4:    the field is a row of points 1 apart, as many as the
//                    first two point bytes say (up to 8191), rather than
//                    one byte per coordinate on a grid of quarters;
//   byte 3 bits 0-2: the most bytes one write request takes (short writes);
//   byte 3 bits 3-4: what the output does once it has taken its bytes:
//                    0 fail, 1 take nothing (write returns 0), 2 take
//                    everything but fail its close, 3 take everything.
// The run goes through traceField against in-memory files served by the
// system call table, once faultless and once with the fault. Checked on every
// input: the output holds exactly the bytes it took, a prefix of the faultless
// records; the faultless run's lines stand unless something was lost; a loss
// is reported once, before the statistics, which then count as written only
// the whole records the output holds.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "point_record.h"
#include "system_calls.h"
#include "system_calls_swap.h"
#include "fuzz_target.h"
#include "stdout_capture.h"
#include "trace_field.h"

namespace {

using orvidan::fuzz::requireThat;

constexpr double kRadii[] = {0, 0.25, 0.5, 1, 1.5, 2, 3, 0.02};
constexpr std::size_t kWritePieces[] = {0, 1, 5, 16, 17, 100, 4096, 65536};
constexpr int kInput = 1000;
constexpr int kOutput = 1001;

enum class Failure { writeFails, writeStalls, closeFails, none };

struct FakeFiles {
  std::string input;
  std::size_t position = 0;
  std::string output;
  std::size_t accepted = 0;  // bytes the output takes before it fails
  std::size_t writePiece = 0;
  Failure failure = Failure::none;
  bool outputOpen = false;
};

FakeFiles files;

int fakeOpen(const char*, int flags, mode_t) {
  if ((flags & O_ACCMODE) == O_RDONLY) return kInput;
  requireThat(!files.outputOpen, "the output is opened once");
  files.outputOpen = true;
  files.output.clear();
  return kOutput;
}

// The output is emptied when opened and never shared, so cutting and locking
// it always succeed.
int fakeTruncate(int, off_t) { return 0; }
int fakeLock(int, int) { return 0; }

int fakeFstat(int, struct stat* status) {
  *status = {};
  status->st_mode = S_IFREG | 0600;
  return 0;
}

off_t fakeLseek(int fd, off_t offset, int whence) {
  requireThat(fd == kInput, "only the input is seeked");
  const off_t base = whence == SEEK_END ? static_cast<off_t>(files.input.size()) : 0;
  files.position = static_cast<std::size_t>(base + offset);
  return base + offset;
}

ssize_t fakeRead(int fd, void* buffer, size_t bytes) {
  requireThat(fd == kInput, "only the input is read");
  const std::size_t deliver = std::min(bytes, files.input.size() - files.position);
  if (deliver > 0) std::memcpy(buffer, files.input.data() + files.position, deliver);
  files.position += deliver;
  return static_cast<ssize_t>(deliver);
}

ssize_t fakePread(int fd, void* buffer, size_t bytes, off_t offset) {
  requireThat(fd == kInput, "only the input is read");
  const auto at = std::min(static_cast<std::size_t>(offset), files.input.size());
  const std::size_t deliver = std::min(bytes, files.input.size() - at);
  if (deliver > 0) std::memcpy(buffer, files.input.data() + at, deliver);
  return static_cast<ssize_t>(deliver);
}

ssize_t fakeWrite(int fd, const void* buffer, size_t bytes) {
  requireThat(fd == kOutput && files.outputOpen, "only the open output is written");
  const bool limited =
      files.failure == Failure::writeFails || files.failure == Failure::writeStalls;
  std::size_t take = bytes;
  if (files.writePiece > 0) take = std::min(take, files.writePiece);
  if (limited)
    take = std::min(take, files.accepted - std::min(files.accepted, files.output.size()));
  if (take == 0 && files.failure == Failure::writeFails) {
    errno = ENOSPC;
    return -1;
  }
  files.output.append(static_cast<const char*>(buffer), take);
  return static_cast<ssize_t>(take);
}

int fakeClose(int fd) {
  if (fd != kOutput) return 0;
  requireThat(files.outputOpen, "the output is closed once");
  files.outputOpen = false;
  if (files.failure != Failure::closeFails) return 0;
  errno = EIO;
  return -1;
}

constexpr orvidan::SystemCalls kFakeSystem = {fakeOpen,  fakeFstat,    fakeLseek,
                                              fakeRead,  fakePread,    fakeWrite,
                                              fakeClose, fakeTruncate, fakeLock,
                                              ::pwrite,  ::fallocate};

std::string fieldFrom(const std::uint8_t* data, std::size_t size, bool row) {
  std::string bytes;
  unsigned char record[orvidan::kRecordBytes];
  if (row) {
    const std::size_t points = size >= 2 ? (data[0] | (data[1] << 8)) & 0x1fff : 0;
    for (std::size_t i = 0; i < points; ++i) {
      orvidan::encodeRecord(static_cast<double>(i), 0.0, record);
      bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    return bytes;
  }
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    orvidan::encodeRecord(static_cast<std::int8_t>(data[i]) / 4.0,
                          static_cast<std::int8_t>(data[i + 1]) / 4.0, record);
    bytes.append(reinterpret_cast<const char*>(record), sizeof record);
  }
  return bytes;
}

struct Run {
  std::string lines;
  std::string output;
};

Run trace(double rd, double cyd) {
  const orvidan::testing::SystemCallsSwap system(kFakeSystem);
  orvidan::testing::StdoutCapture capture;
  orvidan::traceField("in.num", "out.num", rd, cyd);
  Run run;
  run.lines = capture.take();
  run.output = files.output;
  requireThat(!files.outputOpen, "the output is closed at the end of the run");
  return run;
}

std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const double rd = kRadii[data[0] & 7];
  const double cyd = (data[0] & 8) != 0 ? 1.0 : 0.5;
  files = FakeFiles{};
  files.input = fieldFrom(data + 4, size - 4, (data[0] & 0x10) != 0);
  if (files.input.empty()) return 0;

  const Run faultless = trace(rd, cyd);

  std::string input = std::move(files.input);
  files = FakeFiles{};
  files.input = std::move(input);
  files.accepted = static_cast<std::size_t>(data[1] | (data[2] << 8)) * 4;
  files.writePiece = kWritePieces[data[3] & 7];
  files.failure = static_cast<Failure>((data[3] >> 3) & 3);
  const Run faulted = trace(rd, cyd);

  const bool limited =
      files.failure == Failure::writeFails || files.failure == Failure::writeStalls;
  const std::size_t held =
      limited ? std::min(files.accepted, faultless.output.size()) : faultless.output.size();
  requireThat(faulted.output == faultless.output.substr(0, held),
              "the output holds the bytes it took, a prefix of the records");

  const bool lost = held < faultless.output.size();
  const std::string failure = "Chyba: nelze zapsat do souboru out.num\n";
  if (!lost && files.failure != Failure::closeFails) {
    requireThat(faulted.lines == faultless.lines, "a run that lost nothing prints as usual");
    return 0;
  }
  requireThat(countOf(faulted.lines, failure) == 1, "a loss is reported once");
  const std::size_t statistics = faulted.lines.find(failure) + failure.size();
  requireThat(faultless.lines.compare(0, statistics - failure.size(), faulted.lines, 0,
                                      statistics - failure.size()) == 0,
              "the lines before the report are those of the faultless run");
  const std::string written = "Zapsano " + std::to_string(held / orvidan::kRecordBytes) + " bodu\n";
  requireThat(faulted.lines.find(written, statistics) != std::string::npos,
              "the statistics count the whole records the output holds");
  if (!lost) {
    requireThat(
        faulted.lines.substr(statistics) == faultless.lines.substr(statistics - failure.size()),
        "a failing close leaves the statistics of the run");
  }
  return 0;
}

// Fuzz target: the point file loader on any file and any way the system
// delivers it.
//
// Input layout: byte 0 is the delivery plan, byte 1 where a fault strikes,
// the rest the file's bytes (shorter inputs are files delivered faithfully).
// The loader runs against an in-memory file through the system call table:
//   plan bits 0-2: the most bytes one read request delivers (short reads);
//   plan bits 3-4: 0 no fault, 1 the file ends early (it shrank after its
//                  size was taken), 2 a read fails there, 3 the seek to the
//                  end fails (a pipe);
//   plan bit 5:    the open fails.
// Checked on every input: the loader prints nothing; its status, size and
// count are those of the bytes and the fault; loaded coordinates are the
// file's bits; the file is closed exactly once.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "load_point_field.h"
#include "point_record.h"
#include "system_calls.h"
#include "system_calls_swap.h"
#include "fuzz_target.h"
#include "stdout_capture.h"

namespace {

using orvidan::fuzz::requireThat;

enum class Fault { none, endsEarly, readFails, seekFails };

constexpr int kFakeDescriptor = 1000;
constexpr std::size_t kReadLimits[] = {0, 1, 7, 16, 17, 100, 4096, 65536};

struct FakeFile {
  const std::uint8_t* bytes = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
  std::size_t readLimit = 0;  // 0: no limit
  std::size_t faultAt = 0;    // offset where endsEarly and readFails strike
  Fault fault = Fault::none;
  bool openFails = false;
  int opens = 0;
  int closes = 0;
};

FakeFile fake;

int fakeOpen(const char*, int flags, mode_t) {
  requireThat((flags & O_ACCMODE) == O_RDONLY, "the input is opened for reading only");
  if (fake.openFails) {
    errno = ENOENT;
    return -1;
  }
  ++fake.opens;
  return kFakeDescriptor;
}

// The loader neither cuts nor locks a file; the table needs the entries.
int fakeTruncate(int, off_t) { return 0; }
int fakeLock(int, int) { return 0; }

int fakeFstat(int fd, struct stat* status) {
  requireThat(fd == kFakeDescriptor, "fstat on the open input");
  *status = {};
  status->st_mode = S_IFREG | 0600;
  status->st_size = static_cast<off_t>(fake.size);
  return 0;
}

off_t fakeLseek(int fd, off_t offset, int whence) {
  requireThat(fd == kFakeDescriptor, "lseek on the open input");
  if (whence == SEEK_END && fake.fault == Fault::seekFails) {
    errno = ESPIPE;
    return -1;
  }
  const off_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_END ? static_cast<off_t>(fake.size)
                                          : static_cast<off_t>(fake.position);
  fake.position = static_cast<std::size_t>(base + offset);
  return base + offset;
}

ssize_t fakeRead(int fd, void* buffer, size_t bytes) {
  requireThat(fd == kFakeDescriptor, "read from the open input");
  std::size_t end = fake.size;
  if (fake.fault == Fault::endsEarly) end = std::min(end, fake.faultAt);
  if (fake.fault == Fault::readFails && fake.position >= fake.faultAt) {
    errno = EIO;
    return -1;
  }
  if (fake.fault == Fault::readFails) end = std::min(end, fake.faultAt);
  std::size_t deliver = fake.position < end ? std::min(bytes, end - fake.position) : 0;
  if (fake.readLimit > 0) deliver = std::min(deliver, fake.readLimit);
  if (deliver > 0) std::memcpy(buffer, fake.bytes + fake.position, deliver);
  fake.position += deliver;
  return static_cast<ssize_t>(deliver);
}

ssize_t refusePread(int, void*, size_t, off_t) {
  requireThat(false, "the loader reads the file in order");
  return -1;
}

ssize_t refuseWrite(int, const void*, size_t) {
  requireThat(false, "the loader writes nothing");
  return -1;
}

int fakeClose(int fd) {
  requireThat(fd == kFakeDescriptor, "close of the open input");
  ++fake.closes;
  return 0;
}

constexpr orvidan::SystemCalls kFakeSystem = {fakeOpen,  fakeFstat,    fakeLseek,
                                              fakeRead,  refusePread,  refuseWrite,
                                              fakeClose, fakeTruncate, fakeLock,
                                              ::pwrite,  ::fallocate};

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t plan = size >= 2 ? data[0] : 0;
  fake = FakeFile{};
  fake.bytes = size >= 2 ? data + 2 : data;
  fake.size = size >= 2 ? size - 2 : size;
  fake.readLimit = kReadLimits[plan & 7];
  fake.fault = static_cast<Fault>((plan >> 3) & 3);
  fake.openFails = (plan & 0x20) != 0;
  fake.faultAt = size >= 2 ? fake.size * data[1] / 255 : 0;

  orvidan::PointField field;
  orvidan::PointFileLoad result;
  std::string output;
  {
    const orvidan::testing::SystemCallsSwap system(kFakeSystem);
    orvidan::testing::StdoutCapture capture;
    result = orvidan::loadPointField("fuzzed.num", field);
    output = capture.take();
  }
  requireThat(fake.opens == fake.closes, "an opened input is closed exactly once");
  requireThat(output.empty(), "the loader prints nothing");

  if (fake.openFails) {
    requireThat(result.status == orvidan::Status::cannotOpen && result.size == 0 &&
                    field.size() == 0,
                "an input that cannot be opened gives cannotOpen and no field");
    return 0;
  }
  if (fake.fault == Fault::seekFails) {
    requireThat(result.status == orvidan::Status::ok && result.size == -1 && result.count == 0 &&
                    field.size() == 0,
                "a failed seek gives size -1, count 0 and no error");
    return 0;
  }
  const auto count = static_cast<std::int64_t>(fake.size) / orvidan::kRecordBytes;
  const std::int64_t wholeBytes = count * orvidan::kRecordBytes;
  const bool faultBeforeEnd =
      fake.fault != Fault::none && static_cast<std::int64_t>(fake.faultAt) < wholeBytes;
  requireThat(result.size == static_cast<std::int64_t>(fake.size) && result.count == count,
              "the loader gives the size and the count of whole records");
  if (faultBeforeEnd) {
    requireThat(result.status == orvidan::Status::cannotRead && field.size() == 0,
                "a read that cannot deliver every record gives cannotRead and no field");
    return 0;
  }
  requireThat(result.status == orvidan::Status::ok && field.size() == count,
              "a whole read gives every record");
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint8_t* record = fake.bytes + i * orvidan::kRecordBytes;
    const auto at = static_cast<std::size_t>(i);
    requireThat(std::memcmp(&field.xs()[at], record + orvidan::kXOffset, 8) == 0 &&
                    std::memcmp(&field.ys()[at], record + orvidan::kYOffset, 8) == 0,
                "coordinates are the file's bits");
  }
  return 0;
}

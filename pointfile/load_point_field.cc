#include "load_point_field.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "heap_array.h"
#include "interrupted_calls.h"
#include "point_record.h"
#include "system_calls.h"

namespace orvidan {
namespace {

// The file is read in chunks of this many records straight into the two
// coordinate arrays, so loading holds the 16 bytes a point of the field plus
// one fixed chunk, never a second copy of the whole file. 1 MiB chunks read
// as fast as one huge request and stay in the cache while being split.
constexpr std::int64_t kChunkRecords = 65536;

// Splits `records` whole records from `bytes` into the field from `first` on.
void splitRecords(const unsigned char* bytes, std::int64_t records, std::int64_t first,
                  PointField& field) {
  double* xs = field.xs().data() + first;
  double* ys = field.ys().data() + first;
  for (std::int64_t i = 0; i < records; ++i) {
    xs[i] = decodeCoordinate(bytes + i * kRecordBytes + kXOffset);
    ys[i] = decodeCoordinate(bytes + i * kRecordBytes + kYOffset);
  }
}

// Fills the field with its size() records from `fd`. Returns false when a
// read fails or the file ends early (it shrank after its size was taken).
bool readRecords(int fd, HeapArray<unsigned char>& chunk, PointField& field) {
  const SystemCalls& sys = systemCalls();
  std::int64_t stored = 0;   // records already split into the arrays
  std::int64_t pending = 0;  // bytes of a started record at the chunk's start
  while (stored < field.size()) {
    const std::int64_t wanted =
        std::min(chunk.size(), (field.size() - stored) * kRecordBytes) - pending;
    const ssize_t got = retryInterrupted(
        [&] { return sys.read(fd, chunk.data() + pending, static_cast<size_t>(wanted)); });
    if (got <= 0) return false;
    const std::int64_t available = pending + got;
    const std::int64_t whole = available / kRecordBytes;
    splitRecords(chunk.data(), whole, stored, field);
    stored += whole;
    pending = available - whole * kRecordBytes;
    std::memmove(chunk.data(), chunk.data() + whole * kRecordBytes, static_cast<size_t>(pending));
  }
  return true;
}

}  // namespace

PointFileLoad loadPointField(const char* fileName, PointField& field) {
  field.reset();
  PointFileLoad load;
  const SystemCalls& sys = systemCalls();
  FileDescriptor file(
      retryInterrupted([&] { return sys.open(fileName, O_RDONLY | O_CLOEXEC, 0); }));
  struct stat status {};
  // open() succeeds on a directory, whose "size" is meaningless: refuse it
  // like a file that cannot be opened.
  if (!file.isOpen() || (sys.fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode))) {
    load.status = Status::cannotOpen;
    return load;
  }

  load.size = sys.lseek(file.get(), 0, SEEK_END);
  load.count = load.size / kRecordBytes;

  HeapArray<unsigned char> chunk;
  const Status fieldStatus = field.allocate(load.count);
  const bool chunkOk = chunk.allocate(std::min(load.count, kChunkRecords) * kRecordBytes);
  if (fieldStatus != Status::ok || !chunkOk) {
    field.reset();
    load.status = Status::noMemory;
    return load;
  }

  sys.lseek(file.get(), 0, SEEK_SET);
  if (!readRecords(file.get(), chunk, field)) {
    field.reset();
    load.status = Status::cannotRead;
  }
  return load;
}

}  // namespace orvidan

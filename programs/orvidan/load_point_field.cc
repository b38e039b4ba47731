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

PointFileInput openPointFile(const char* fileName) {
  PointFileInput input;
  const SystemCalls& sys = systemCalls();
  input.file =
      FileDescriptor(retryInterrupted([&] { return sys.open(fileName, O_RDONLY | O_CLOEXEC, 0); }));
  struct stat status {};
  const bool known = input.file.isOpen() && sys.fstat(input.file.get(), &status) == 0;
  // open() succeeds on a directory, whose "size" is meaningless: refuse it
  // like a file that cannot be opened.
  if (!input.file.isOpen() || (known && S_ISDIR(status.st_mode))) {
    input.file.close();
    input.load.status = Status::cannotOpen;
    return input;
  }
  input.load.size = sys.lseek(input.file.get(), 0, SEEK_END);
  input.load.count = input.load.size / kRecordBytes;
  input.regular = known && S_ISREG(status.st_mode) && input.load.size >= 0;
  return input;
}

Status readPointField(PointFileInput& input, PointField& field) {
  field.reset();
  const std::int64_t count = input.load.count;
  HeapArray<unsigned char> chunk;
  const Status fieldStatus = field.allocate(count);
  const bool chunkOk = chunk.allocate(std::min(count, kChunkRecords) * kRecordBytes);
  if (fieldStatus != Status::ok || !chunkOk) {
    field.reset();
    return Status::noMemory;
  }
  systemCalls().lseek(input.file.get(), 0, SEEK_SET);
  if (!readRecords(input.file.get(), chunk, field)) {
    field.reset();
    return Status::cannotRead;
  }
  return Status::ok;
}

PointFileLoad loadPointField(const char* fileName, PointField& field) {
  field.reset();
  PointFileInput input = openPointFile(fileName);
  if (input.load.status == Status::ok) input.load.status = readPointField(input, field);
  return input.load;
}

}  // namespace orvidan

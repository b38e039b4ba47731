#include "load_point_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "point_record.h"
#include "system_calls.h"

namespace orvidan {
namespace {

// The file is read in chunks of this many records straight into the two
// coordinate arrays, so loading holds the 20 bytes a point of the PointSet
// plus one fixed chunk, never a second copy of the whole file. 1 MiB chunks
// read as fast as one huge request and stay in the cache while being split.
constexpr std::int64_t kChunkRecords = 65536;

// Splits `records` whole records from `bytes` into the arrays from `first` on.
void splitRecords(const unsigned char* bytes, std::int64_t records, std::int64_t first,
                  PointSet& points) {
  double* xs = points.xs.data() + first;
  double* ys = points.ys.data() + first;
  std::int32_t* active = points.active.data() + first;
  for (std::int64_t i = 0; i < records; ++i) {
    xs[i] = decodeCoordinate(bytes + i * kRecordBytes + kXOffset);
    ys[i] = decodeCoordinate(bytes + i * kRecordBytes + kYOffset);
    active[i] = 1;
  }
}

// Fills the arrays with `points.count` records from `fd`. Returns false when a
// read fails or the file ends early (it shrank after its size was taken).
bool readRecords(int fd, HeapArray<unsigned char>& chunk, PointSet& points) {
  const SystemCalls& sys = systemCalls();
  std::int64_t stored = 0;   // records already split into the arrays
  std::int64_t pending = 0;  // bytes of a started record at the chunk's start
  while (stored < points.count) {
    const std::int64_t wanted =
        std::min(chunk.size(), (points.count - stored) * kRecordBytes) - pending;
    const ssize_t got = sys.read(fd, chunk.data() + pending, static_cast<size_t>(wanted));
    if (got <= 0) return false;
    const std::int64_t available = pending + got;
    const std::int64_t whole = available / kRecordBytes;
    splitRecords(chunk.data(), whole, stored, points);
    stored += whole;
    pending = available - whole * kRecordBytes;
    std::memmove(chunk.data(), chunk.data() + whole * kRecordBytes, static_cast<size_t>(pending));
  }
  return true;
}

}  // namespace

std::int64_t loadPointSet(const char* fileName, PointSet& points) {
  const SystemCalls& sys = systemCalls();
  FileDescriptor file(sys.open(fileName, O_RDONLY | O_CLOEXEC, 0));
  struct stat status {};
  // open() succeeds on a directory, whose "size" is meaningless: refuse it
  // like a file that cannot be opened.
  if (!file.isOpen() || (sys.fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode))) {
    std::puts("Chyba: soubor nelze otevrit");
    return -1;
  }

  const std::int64_t size = sys.lseek(file.get(), 0, SEEK_END);
  std::printf("Velikost souboru: %li bytu\n", static_cast<long>(size));
  points.count = size / kRecordBytes;
  std::printf("Pocet bodu: %li\n\n", static_cast<long>(points.count));

  HeapArray<unsigned char> chunk;
  const bool xsOk = points.xs.allocate(points.count);
  const bool ysOk = points.ys.allocate(points.count);
  const bool activeOk = points.active.allocate(points.count);
  const bool chunkOk = chunk.allocate(std::min(points.count, kChunkRecords) * kRecordBytes);
  if (!xsOk || !ysOk || !activeOk || !chunkOk) {
    std::puts("Chyba: nelze alokovat pamet");
    return -1;
  }

  sys.lseek(file.get(), 0, SEEK_SET);
  if (!readRecords(file.get(), chunk, points)) {
    std::puts("Chyba: nelze nacist data");
    return -1;
  }
  return points.count * kRecordBytes;
}

}  // namespace orvidan

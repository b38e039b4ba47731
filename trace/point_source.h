// PointSource: where the index build reads the coordinates of a field, pass
// after pass: two arrays in memory, or the records of a point file read again
// for every pass, so that the build never holds a copy of the whole file.
//
// The build splits the field into shares and scans each share on a thread of
// its own; a file source gives every reader its own buffer of kChunkRecords
// records at most (prepare()), 64-byte aligned, into which it reads the
// share chunk by chunk with pread at the records' offsets. A scan reports a file that
// cannot deliver the records it covers (a read error, or the file ended
// early because it shrank): the build then fails with Status::cannotRead.
// The file may also change between two scans; what the build does about
// that is its own business (see placeInXOrder).
//
// Ownership: a memory source only shows the arrays (and, when consumed is
// given, the field they belong to, which release() resets); a file source
// only uses the descriptor, whose file offset it leaves alone. Both must
// outlive the source. Threads: scans with distinct readers may run at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "heap_array.h"
#include "orvidan/point_field.h"
#include "point_record.h"

namespace orvidan {

class PointSource {
 public:
  // Records one reader's chunk holds: 256 KiB, which stays in the cache
  // between the read and the decoding.
  static constexpr std::int64_t kChunkRecords = 16384;

  // The field xs[i], ys[i]; `consumed`, when given, is the field they show.
  PointSource(std::span<const double> xs, std::span<const double> ys,
              PointField* consumed = nullptr)
      : xs_(xs.data()),
        ys_(ys.data()),
        count_(static_cast<std::int64_t>(xs.size())),
        consumed_(consumed) {}
  // The first `count` records of the point file open on `fd`.
  PointSource(int fd, std::int64_t count) : fd_(fd), count_(count) {}

  std::int64_t size() const { return count_; }

  // Gets the buffers of `readers` readers, each a chunk of kChunkRecords
  // records or of size() / readers rounded up, if fewer; false when they
  // cannot be had.
  [[nodiscard]] bool prepare(int readers);

  // Calls visit(i, x, y) for every point i of [first, last), in order, on the
  // buffer of `reader` (below what prepare() was given). Returns false when
  // the file cannot deliver those records; the points visited until then
  // came from the file as it was read.
  template <class Visit>
  bool scan(int reader, std::int64_t first, std::int64_t last, const Visit& visit) {
    if (fd_ < 0) {
      for (std::int64_t i = first; i < last; ++i) visit(i, xs_[i], ys_[i]);
      return true;
    }
    const unsigned char* bytes = chunks_.data() + reader * chunkRecords_ * kRecordBytes;
    for (std::int64_t from = first; from < last; from += chunkRecords_) {
      const std::int64_t records = std::min(chunkRecords_, last - from);
      if (!readChunk(reader, from, records)) return false;
      for (std::int64_t k = 0; k < records; ++k) {
        visit(from + k, decodeCoordinate(bytes + k * kRecordBytes + kXOffset),
              decodeCoordinate(bytes + k * kRecordBytes + kYOffset));
      }
    }
    return true;
  }

  // Releases the buffers, and the consumed field once its coordinates are no
  // longer needed: the build calls this after its last scan.
  void release();
  // Tells the system that a file source's pages will not be read again, so
  // that its cache makes room for what comes next (the on-disk index, whose
  // build reads a file far larger than memory once a slab).
  void dropCache() const;

 private:
  // Reads records [first, first + records) into the reader's chunk.
  bool readChunk(int reader, std::int64_t first, std::int64_t records);

  const double* xs_ = nullptr;
  const double* ys_ = nullptr;
  int fd_ = -1;
  std::int64_t count_ = 0;
  PointField* consumed_ = nullptr;
  std::int64_t chunkRecords_ = 0;    // records of one reader's chunk
  HeapArray<unsigned char> chunks_;  // chunkRecords_ records for every reader
};

}  // namespace orvidan

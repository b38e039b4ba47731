// StripRanks: the ranks of the X order sorted into strips, each strip's in
// increasing order, packed for the parallel sweep, which reads each strip's
// with a cursor that mostly moves forward.
//
// A strip's ranks follow one another in bytes; a rank takes one where it lies
// close after the one before, two a little farther, five otherwise:
//   b in [0, 239]:             the rank before plus b + 1
//   b in [240, 254], then c:   the rank before plus 241 + (b - 240) * 256 + c
//   255, then 4:               the rank itself, in the machine's byte order
// A whole 2^32 - 1 ends the strip. The first rank of every share of the fill
// is whole, so the shares are written apart. Every kCheckpointEvery-th rank
// of a strip is also kept with its offset, which lets seek() go back by a
// binary search and a short scan.
// A strip's ranks lie about the number of strips apart, a few dozen, so
// most take one byte, against the 4 of a plain list; the two-byte form keeps
// the farther ones of a field in many strips short too.
//
// Threads: fill() runs on a team; after it the lists are read-only, and any
// number of threads may read them, each with cursors of its own.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include "heap_array.h"
#include "worker_threads.h"

namespace orvidan {

class StripRanks {
 public:
  // A place in one strip's list: its current rank, or the strip's end, and
  // the offset of the bytes after it.
  struct Cursor {
    std::int64_t after = 0;
    std::uint64_t rank = 0;
    bool done() const { return rank == kEnd; }
  };

  // Sorts the ranks [0, n) into `strips` strips, strip(r) naming the strip
  // of rank r, on every thread of `team`; strip() is called twice a rank,
  // in increasing order within each share. False when memory runs out.
  // REQUIRES: n < 2^32 - 1; strip(r) in [0, strips).
  template <class StripOf>
  [[nodiscard]] bool fill(WorkerTeam& team, std::int64_t n, std::int64_t strips,
                          const StripOf& strip);

  // The strip's first rank.
  Cursor begin(std::int64_t strip) const {
    Cursor cursor{starts_[strip], 0};
    next(cursor);
    return cursor;
  }
  // REQUIRES: !cursor.done(), or the cursor is begin()'s own.
  void next(Cursor& cursor) const {
    const std::uint8_t b = bytes_[cursor.after];
    if (b < kFar) {
      cursor.rank += b + 1;
      cursor.after += 1;
      return;
    }
    if (b != kWhole) {
      cursor.rank += kFar + 1 + ((b - kFar) << 8 | bytes_[cursor.after + 1]);
      cursor.after += 2;
      return;
    }
    std::uint32_t whole = 0;
    std::memcpy(&whole, bytes_.data() + cursor.after + 1, sizeof whole);
    cursor.rank = whole;
    cursor.after += 5;
  }
  // The strip's first rank not below `rank`.
  Cursor seek(std::int64_t strip, std::uint64_t rank) const;

 private:
  static constexpr std::uint8_t kFar = 240;
  static constexpr std::uint8_t kWhole = 255;
  static constexpr std::uint64_t kFarthest = kFar + (kWhole - kFar) * 256;
  static constexpr std::uint64_t kEnd = 0xffffffffU;
  static constexpr std::int64_t kCheckpointEvery = 256;
  static constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  // A cursor at every kCheckpointEvery-th rank of a strip.
  using Checkpoint = Cursor;

  // Writes `rank` at `out`, after `before` (kNone for none); returns the
  // bytes it takes. Without `out` it only counts them.
  static std::int64_t encode(std::uint8_t* out, std::uint64_t before, std::uint64_t rank) {
    const std::uint64_t step = rank - before;
    if (before != kNone && step <= kFar) {
      if (out != nullptr) *out = static_cast<std::uint8_t>(step - 1);
      return 1;
    }
    if (before != kNone && step <= kFarthest) {
      if (out != nullptr) {
        out[0] = static_cast<std::uint8_t>(kFar + ((step - kFar - 1) >> 8));
        out[1] = static_cast<std::uint8_t>(step - kFar - 1);
      }
      return 2;
    }
    if (out != nullptr) {
      const auto whole = static_cast<std::uint32_t>(rank);
      out[0] = kWhole;
      std::memcpy(out + 1, &whole, sizeof whole);
    }
    return 5;
  }
  // Lays out the strips from each share's counts (bytes and ranks of strip
  // s in share t at [t * stride + s]) and turns the counts into where each
  // share writes. False when memory runs out.
  [[nodiscard]] bool layOut(int shares, std::int64_t strips, std::int64_t stride,
                            HeapArray<std::int64_t>& bytes, HeapArray<std::int64_t>& counts);

  HeapArray<std::uint8_t> bytes_;
  HeapArray<std::int64_t> starts_;  // strip s's bytes: [starts_[s], starts_[s + 1])
  HeapArray<Checkpoint> checkpoints_;
  HeapArray<std::int64_t> firstCheckpoint_;  // strip s's: [first[s], first[s + 1])
};

template <class StripOf>
bool StripRanks::fill(WorkerTeam& team, std::int64_t n, std::int64_t strips, const StripOf& strip) {
  const int shares = team.size();
  // Each share's counts start on a cache line of their own, so that no
  // line is written by two threads.
  const std::int64_t stride = (strips + 7) / 8 * 8;
  HeapArray<std::int64_t> bytes;   // per share and strip: bytes, then where they go
  HeapArray<std::int64_t> counts;  // per share and strip: ranks, then the first one's index
  HeapArray<std::uint64_t> last;   // per share and strip: the rank written last
  const std::int64_t cells = shares * stride;
  if (!bytes.allocate(cells) || !counts.allocate(cells) || !last.allocate(cells)) return false;
  auto shareBegin = [n, shares](int t) { return n * t / shares; };
  team.run([&](int t) {
    std::int64_t* size = bytes.data() + t * stride;
    std::int64_t* count = counts.data() + t * stride;
    std::uint64_t* before = last.data() + t * stride;
    std::fill(size, size + strips, 0);
    std::fill(count, count + strips, 0);
    std::fill(before, before + strips, kNone);
    for (std::int64_t r = shareBegin(t); r < shareBegin(t + 1); ++r) {
      const std::int64_t s = strip(r);
      size[s] += encode(nullptr, before[s], static_cast<std::uint64_t>(r));
      ++count[s];
      before[s] = static_cast<std::uint64_t>(r);
    }
  });
  if (!layOut(shares, strips, stride, bytes, counts)) return false;
  team.run([&](int t) {
    std::int64_t* at = bytes.data() + t * stride;
    std::int64_t* index = counts.data() + t * stride;
    std::uint64_t* before = last.data() + t * stride;
    std::fill(before, before + strips, kNone);
    for (std::int64_t r = shareBegin(t); r < shareBegin(t + 1); ++r) {
      const std::int64_t s = strip(r);
      const auto rank = static_cast<std::uint64_t>(r);
      at[s] += encode(bytes_.data() + at[s], before[s], rank);
      if (index[s] % kCheckpointEvery == 0) {
        checkpoints_[firstCheckpoint_[s] + index[s] / kCheckpointEvery] = {at[s], rank};
      }
      ++index[s];
      before[s] = rank;
    }
  });
  return true;
}

}  // namespace orvidan

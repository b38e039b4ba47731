// StripRanks: the layout of the packed lists and the search in them.
#include "strip_ranks.h"

#include <algorithm>
#include <utility>

namespace orvidan {

// Turns the sizes in bytes and counts, in place, into the positions where each share starts in
// each strip. Shares of 10 and 7 bytes in strip 0 get offsets 0 and 10; the end mark takes bytes
// 17 to 21, and strip 1 starts at 22.
bool StripRanks::layOut(int shares, std::int64_t strips, std::int64_t stride,
                        HeapArray<std::int64_t>& bytes, HeapArray<std::int64_t>& counts) {
  if (!starts_.allocate(strips + 1) || !firstCheckpoint_.allocate(strips + 1)) return false;
  std::int64_t offset = 0;
  std::int64_t checkpoint = 0;
  for (std::int64_t s = 0; s < strips; ++s) {
    starts_[s] = offset;
    firstCheckpoint_[s] = checkpoint;
    std::int64_t index = 0;  // within the strip
    for (int t = 0; t < shares; ++t) {
      offset += std::exchange(bytes[t * stride + s], offset);
      index += std::exchange(counts[t * stride + s], index);
    }
    // Rounds up, so a partly filled last block gets a checkpoint and an empty strip gets none.
    checkpoint += (index + kCheckpointEvery - 1) / kCheckpointEvery;
    offset += 5;  // the strip's end
  }
  starts_[strips] = offset;
  firstCheckpoint_[strips] = checkpoint;
  if (!bytes_.allocate(offset) || !checkpoints_.allocate(checkpoint)) return false;
  for (std::int64_t s = 1; s <= strips; ++s) encode(bytes_.data() + starts_[s] - 5, kNone, kEnd);
  return true;
}

StripRanks::Cursor StripRanks::seek(std::int64_t strip, std::uint64_t rank) const {
  const Checkpoint* first = checkpoints_.data() + firstCheckpoint_[strip];
  const Checkpoint* last = checkpoints_.data() + firstCheckpoint_[strip + 1];
  // Finds the first checkpoint beyond rank; the one before it, if any, is the closest start that
  // skips no entry of that rank.
  const Checkpoint* after = std::upper_bound(
      first, last, rank, [](std::uint64_t r, const Checkpoint& c) { return r < c.rank; });
  Cursor cursor = after != first ? after[-1] : begin(strip);
  while (!cursor.done() && cursor.rank < rank) next(cursor);
  return cursor;
}

}  // namespace orvidan

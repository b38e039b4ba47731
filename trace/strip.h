// Strip: one horizontal strip of the parallel sweep (strip_sweep.h), with
// its published clock, what its worker keeps between chains, and its log.
// The clock is the one field other threads read (any strip's neighbours);
// the rest is its worker's, but for the log's consumer end (the replay) and
// what the replay changes while the workers are parked.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "chain_log.h"
#include "indexed_tracer.h"
#include "strip_ranks.h"

namespace orvidan {

// No rank: a strip's clock once none of its points is left.
inline constexpr std::uint64_t kNoRank = std::numeric_limits<std::uint64_t>::max();

struct alignas(64) Strip {
  // The rank of its first active point as last published (a lower bound of
  // the start of its next chain), kNoRank when none is left.
  std::atomic<std::uint64_t> clock{kNoRank};
  // Its worker's alone: the same clock, the cursor into its ranks, where its
  // previous gather started and its band.
  alignas(64) std::uint64_t ownClock = kNoRank;
  StripRanks::Cursor cursor;
  std::int64_t lastColumn = 0;
  GatherBand band{};      // half of each neighbour
  GatherBand wideBand{};  // a neighbour and a half each way
  bool wide = false;      // its next chain needs the wide band
  ChainLog log;
};

}  // namespace orvidan

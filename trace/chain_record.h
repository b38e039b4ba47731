// The record of one chain of the parallel sweep, as a strip's worker writes
// it into the strip's ChainLog and the replay reads it back: the words'
// layout and the undoing of a record's absorptions. The words belong to
// whoever holds them; undoGathers() writes the tracer's flags, so its caller
// must own the places it names (a parked team, or the chain's own worker).
#pragma once

#include <cstdint>

#include "indexed_tracer.h"

namespace orvidan {

// A chain's record in its strip's log, in 64-bit words:
//   [0]          its start's rank in the low 32 bits, its gathers above
//   per gather:  the centroid's X and Y (their bits), the number of points
//                absorbed, then their places, two to a word, low half first
// A gather's length in words, from its count of places.
inline std::int64_t gatherWords(std::uint64_t places) {
  return 3 + static_cast<std::int64_t>((places + 1) / 2);
}
inline std::uint64_t placeAt(const std::uint64_t* places, std::uint64_t k) {
  return (places[k / 2] >> (32 * (k % 2))) & 0xffffffffU;
}

// Makes the places of `gathers` gathers of a record active again; returns
// the word after them.
inline const std::uint64_t* undoGathers(IndexedTracer& tracer, const std::uint64_t* gather,
                                        std::uint64_t gathers) {
  for (std::uint64_t g = 0; g < gathers; ++g) {
    const std::uint64_t count = gather[2];
    for (std::uint64_t k = 0; k < count; ++k) {
      tracer.reactivate(static_cast<std::int64_t>(placeAt(gather + 3, k)));
    }
    gather += gatherWords(count);
  }
  return gather;
}

}  // namespace orvidan

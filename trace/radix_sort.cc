/*
 * Sorts the pairs by one key byte per pass, lowest byte first, scattering them back and forth
 * between the caller's arrays and the spares. Each pass keeps the order of equal bytes, so the
 * order set by lower bytes survives. One count up front serves every pass, since moves only
 * permute the keys.
 */
#include "trace/radix_sort.h"

#include <array>
#include <cstring>
#include <utility>

namespace orvidan {

void radixSortByKey(std::uint64_t* keys, std::uint32_t* values, std::uint64_t* spareKeys,
                    std::uint32_t* spareValues, std::int64_t count) {
  constexpr int kDigits = 8;
  // One pass over the keys counts all eight bytes at once.
  std::array<std::array<std::int64_t, 256>, kDigits> histogram{};
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint64_t key = keys[i];
    for (int d = 0; d < kDigits; ++d) ++histogram[d][(key >> (8 * d)) & 0xff];
  }
  std::uint64_t* fromKeys = keys;
  std::uint32_t* fromValues = values;
  std::uint64_t* toKeys = spareKeys;
  std::uint32_t* toValues = spareValues;
  for (int d = 0; d < kDigits; ++d) {
    std::array<std::int64_t, 256>& counts = histogram[d];
    const std::uint64_t anyKey = count > 0 ? fromKeys[0] : 0;
    // Holds for every byte when count is 0, so no pass runs.
    if (counts[(anyKey >> (8 * d)) & 0xff] == count) continue;  // every key has this byte
    std::int64_t next = 0;
    // Turns counts into start positions: 2, 0, 3 become 0, 2, 2.
    for (std::int64_t& c : counts) next += std::exchange(c, next);
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t at = counts[(fromKeys[i] >> (8 * d)) & 0xff]++;
      toKeys[at] = fromKeys[i];
      toValues[at] = fromValues[i];
    }
    std::swap(fromKeys, toKeys);
    std::swap(fromValues, toValues);
  }
  // An odd number of moving passes leaves the result in the spares.
  if (fromKeys != keys) {
    std::memcpy(keys, fromKeys, static_cast<std::size_t>(count) * sizeof *keys);
    std::memcpy(values, fromValues, static_cast<std::size_t>(count) * sizeof *values);
  }
}

}  // namespace orvidan

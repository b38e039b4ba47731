// sortOnTeam: sorts one large run in place on every thread of a team.
//
// A strict total order leaves one sorted order, so the result is std::sort's
// whatever the number of threads. The run is cut by value, not by position:
// a sample of it, sorted, gives a splitter for each thread; every thread
// counts its share of the run by splitter; the calling thread then moves
// every element into its splitter's range in one pass of swaps, each swap
// putting one element into its range for good (linear, but on one thread);
// and every thread sorts one range. Beyond the run itself it takes the
// sample and a count for each pair of threads.
//
// Threads: the calling thread must be the one that made the team (see
// WorkerTeam); `less` is called from every thread at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "heap_array.h"
#include "worker_threads.h"

namespace orvidan {

// Sorts [first, last) by `less`, a strict total order. Returns false, with
// the run untouched, when the memory for its counts cannot be had.
template <class T, class Less>
[[nodiscard]] bool sortOnTeam(T* first, T* last, const Less& less, WorkerTeam& team) {
  const std::int64_t n = last - first;
  const int threads = team.size();
  constexpr std::int64_t kSamplesPerThread = 64;
  // A run already in order (a line of equal Y, say) costs one pass.
  if (std::is_sorted(first, last, less)) return true;
  if (threads == 1 || n < kSamplesPerThread * threads) {
    std::sort(first, last, less);
    return true;
  }
  // Thread t sorts the range of the elements after splitter t - 1 and up to
  // splitter t.
  HeapArray<T> sample;
  HeapArray<std::int64_t> counts;
  HeapArray<std::int64_t> next;
  const std::int64_t samples = kSamplesPerThread * threads;
  if (!sample.allocate(samples) || !counts.allocate(std::int64_t{threads} * threads) ||
      !next.allocate(threads + 1)) {
    return false;
  }
  for (std::int64_t k = 0; k < samples; ++k) sample[k] = first[n * k / samples];
  std::sort(sample.data(), sample.data() + samples, less);
  const T* splitters = sample.data();
  const int splitterCount = threads - 1;
  for (int s = 0; s < splitterCount; ++s) sample[s] = sample[kSamplesPerThread * (s + 1) - 1];
  auto rangeOf = [&](const T& value) {
    return static_cast<int>(std::lower_bound(splitters, splitters + splitterCount, value, less) -
                            splitters);
  };
  team.run([&](int t) {
    std::int64_t* count = counts.data() + std::int64_t{t} * threads;
    std::fill(count, count + threads, 0);
    for (std::int64_t i = n * t / threads; i < n * (t + 1) / threads; ++i) ++count[rangeOf(first[i])];
  });
  next[0] = 0;
  for (int r = 0; r < threads; ++r) {
    std::int64_t size = 0;
    for (int t = 0; t < threads; ++t) size += counts[std::int64_t{t} * threads + r];
    next[r + 1] = next[r] + size;
  }
  // counts' first row becomes the ranges' ends, next their fill cursors.
  std::int64_t* ends = counts.data();
  for (int r = 0; r < threads; ++r) ends[r] = next[r + 1];
  for (int r = 0; r < threads; ++r) {
    while (next[r] < ends[r]) {
      const int home = rangeOf(first[next[r]]);
      if (home == r) {
        ++next[r];
      } else {
        std::swap(first[next[r]], first[next[home]++]);
      }
    }
  }
  team.run([&](int t) {
    std::sort(first + (t == 0 ? 0 : ends[t - 1]), first + ends[t], less);
  });
  return true;
}

}  // namespace orvidan

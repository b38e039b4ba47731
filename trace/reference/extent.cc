/*
 * Starts both indices at the first active point, then moves them on strict comparisons.
 */
#include "extent.h"

namespace orvidan {

bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex, const double* xs,
                const std::int32_t* active, std::int64_t count) {
  std::int64_t first = 0;
  while (first < count && active[first] != 1) ++first;
  if (first == count) return false;
  minIndex = first;
  maxIndex = first;
  for (std::int64_t j = 0; j < count; ++j) {
    if (active[j] != 1) continue;
    // With active xs of 2, 1, 1 minIndex goes from 0 to 1 and stays there.
    if (xs[minIndex] > xs[j]) minIndex = j;
    if (xs[j] > xs[maxIndex]) maxIndex = j;
  }
  return true;
}

}  // namespace orvidan

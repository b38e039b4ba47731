// The extent search in one full pass: the leftmost and rightmost of the
// points still active, as the reference tracer finds them and every other
// tracer must. Not part of the library.
#pragma once

#include <cstdint>

namespace orvidan {

// Sets minIndex and maxIndex to the active points of least and greatest X,
// one full pass in index order with strict comparisons: ties go to the lowest
// index, -0.0 equals +0.0, infinities are ordinary values, a NaN X never wins,
// and when the lowest-indexed active point has a NaN X both indices stay on it.
// Returns false, leaving both indices unchanged, when no point is active.
bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex, const double* xs,
                const std::int32_t* active, std::int64_t count);

}  // namespace orvidan

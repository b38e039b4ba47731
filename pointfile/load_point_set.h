// Loading a whole point file into a PointSet, with the loader's console lines.
#pragma once

#include <cstdint>

#include "point_set.h"

namespace orvidan {

// Reads the point file `fileName` whole into `points` and prints its size and
// number of points. Every flag of a loaded point is 1. Trailing bytes that make
// no whole record count in the printed size but are otherwise ignored.
//
// Returns the number of bytes of whole records read (16 * points.count, so 0
// for a file of fewer than 16 bytes), or -1 after printing its message when
// the file cannot be opened (a directory counts as such), memory cannot be had,
// or the read fails or delivers fewer bytes than the file's size promised.
// A seek to the end that fails (a pipe) prints the size -1 and the count 0 and
// returns 0. `points` owns whatever arrays were obtained, on every path.
std::int64_t loadPointSet(const char* fileName, PointSet& points);

}  // namespace orvidan

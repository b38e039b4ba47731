// Reading a point file whole: its bytes into one block, its whole records
// into points, and a warning for trailing bytes that make no record. Each
// function reports its own failure on standard error and returns false.
#pragma once

#include <cstdint>

#include "planar_point.h"
#include "point_stream.h"
#include "whole_input.h"

namespace orvidan::num {

// Reads the whole records of the point file `path` ("-": standard input)
// into `points`, warning about trailing bytes when `warnTrailing`; the
// records are decoded where they were read, so the field takes its bytes'
// room alone. `fileBytes`, when given, gets the size read.
bool loadPointFile(const char* path, bool warnTrailing, PointList& points,
                   std::int64_t* fileBytes = nullptr);

// Warns, when `trailing` is not 0, that the point file shown as `name` ends
// in that many bytes that make no whole record and are left out.
void warnTrailingBytes(const char* name, std::int64_t trailing);

// Hands every whole record of the point file `path` to `consumer`, bit for
// bit and without attributes, with the coordinate system of its sidecar;
// trailing bytes are warned about and left out.
bool readPointFile(const char* path, PointConsumer& consumer);

}  // namespace orvidan::num

// The point file in memory: splitting its bytes into points and writing points
// as its records. The format itself (16-byte little-endian X, Y records) is
// defined in base/point_record.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "byte_sink.h"
#include "heap_array.h"
#include "planar_point.h"

namespace orvidan::num {

// The bytes after the last whole record: 0 to 15.
std::int64_t trailingBytes(std::string_view fileBytes);

// Turns every whole record of the first `size` bytes of `block` into
// `points` bit for bit, in place: the points take the block over, which is
// then empty. Trailing bytes are left out.
void decodePointFile(HeapArray<char>& block, std::int64_t size, PointList& points);

// Writes the points as records, in order. Returns false when `sink` fails.
bool writePointFile(const PointList& points, ByteSink& sink);

}  // namespace orvidan::num

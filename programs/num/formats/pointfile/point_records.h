// The point file in memory: splitting its bytes into points and writing points
// as its records. The format itself (16-byte little-endian X, Y records) is
// defined in base/point_record.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "byte_sink.h"
#include "planar_point.h"

namespace orvidan::num {

// The bytes after the last whole record: 0 to 15.
std::int64_t trailingBytes(std::string_view fileBytes);

// Fills `points` with every whole record of `fileBytes`, bit for bit; trailing
// bytes are left out. Returns false, with `points` empty, when memory fails.
bool decodePointFile(std::string_view fileBytes, PointList& points);

// Writes the points as records, in order. Returns false when `sink` fails.
bool writePointFile(const PointList& points, ByteSink& sink);

}  // namespace orvidan::num

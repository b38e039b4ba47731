/*
 * Converts between the bytes of a point file and a list of points. Decoding takes whole records
 * and ignores a remainder, which trailingBytes reports; writing passes records to the sink in
 * blocks rather than one by one.
 */
#include "point_records.h"

#include "point_record.h"

namespace orvidan::num {

std::int64_t trailingBytes(std::string_view fileBytes) {
  return static_cast<std::int64_t>(fileBytes.size()) % kRecordBytes;
}

bool decodePointFile(std::string_view fileBytes, PointList& points) {
  const std::int64_t count = static_cast<std::int64_t>(fileBytes.size()) / kRecordBytes;
  // Zeroed first and set only after the loop, so a failed allocation leaves an empty list.
  points.count = 0;
  if (!points.slots.allocate(count)) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(fileBytes.data());
  for (std::int64_t i = 0; i < count; ++i) {
    points.slots[i] = PlanarPoint{decodeCoordinate(bytes + i * kRecordBytes + kXOffset),
                                  decodeCoordinate(bytes + i * kRecordBytes + kYOffset)};
  }
  points.count = count;
  return true;
}

bool writePointFile(const PointList& points, ByteSink& sink) {
  RecordBlock<1024> block;
  auto handOn = [&] {
    const bool written = sink.write(std::string_view(reinterpret_cast<const char*>(block.bytes()),
                                                     static_cast<std::size_t>(block.byteCount())));
    block.clear();
    return written;
  };
  for (const PlanarPoint& point : points) {
    block.add(point.x, point.y);
    if (block.full() && !handOn()) return false;
  }
  // Hands on the last, partly filled block; with no points the result is still the sink's own
  // answer.
  return handOn();
}

}  // namespace orvidan::num

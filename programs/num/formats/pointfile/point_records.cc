/*
 * Converts between record bytes and points without a second block: decodePointFile overwrites each
 * record with its point and hands the same memory to the list, and writePointFile sends points
 * back out through a RecordWriter.
 */
#include "point_records.h"

#include <cstring>

#include "point_record.h"
#include "record_writer.h"

namespace orvidan::num {

std::int64_t trailingBytes(std::string_view fileBytes) {
  return static_cast<std::int64_t>(fileBytes.size()) % kRecordBytes;
}

void decodePointFile(HeapArray<char>& block, std::int64_t size, PointList& points) {
  // Point i lands exactly on record i only while the sizes agree; a larger point would overwrite
  // records not yet read.
  static_assert(sizeof(PlanarPoint) == kRecordBytes);
  const std::int64_t count = size / kRecordBytes;
  auto* const bytes = reinterpret_cast<unsigned char*>(block.data());
  // Each record is read whole before its point is written over it.
  for (std::int64_t i = 0; i < count; ++i) {
    unsigned char* const record = bytes + i * kRecordBytes;
    const PlanarPoint point{decodeCoordinate(record + kXOffset), decodeCoordinate(record + kYOffset)};
    std::memcpy(record, &point, sizeof point);
  }
  points.slots.adopt(reinterpret_cast<PlanarPoint*>(block.release()), count);
  points.count = count;
}

bool writePointFile(const PointList& points, ByteSink& sink) {
  RecordWriter writer(sink);
  for (const PlanarPoint& point : points) {
    if (!writer.point(point.x, point.y, {})) return false;
  }
  // Without this the last partly filled chunk would never reach the sink.
  return writer.finish();
}

}  // namespace orvidan::num

#include "point_records.h"

#include "point_record.h"
#include "record_writer.h"

namespace orvidan::num {

std::int64_t trailingBytes(std::string_view fileBytes) {
  return static_cast<std::int64_t>(fileBytes.size()) % kRecordBytes;
}

bool decodePointFile(std::string_view fileBytes, PointList& points) {
  const std::int64_t count = static_cast<std::int64_t>(fileBytes.size()) / kRecordBytes;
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
  RecordWriter writer(sink);
  for (const PlanarPoint& point : points) {
    if (!writer.point(point.x, point.y, {})) return false;
  }
  return writer.finish();
}

}  // namespace orvidan::num

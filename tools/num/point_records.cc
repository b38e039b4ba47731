#include "point_records.h"

#include <array>

#include "point_record.h"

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
  constexpr std::int64_t kChunkRecords = 1024;
  std::array<unsigned char, kChunkRecords * kRecordBytes> chunk{};
  std::int64_t filled = 0;
  for (const PlanarPoint& point : points) {
    encodeRecord(point.x, point.y, chunk.data() + filled * kRecordBytes);
    if (++filled == kChunkRecords) {
      if (!sink.write(std::string_view(reinterpret_cast<const char*>(chunk.data()),
                                       static_cast<std::size_t>(filled * kRecordBytes)))) {
        return false;
      }
      filled = 0;
    }
  }
  return sink.write(std::string_view(reinterpret_cast<const char*>(chunk.data()),
                                     static_cast<std::size_t>(filled * kRecordBytes)));
}

}  // namespace orvidan::num

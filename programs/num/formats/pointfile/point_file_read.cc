/*
 * Two ways to take in a point file, both starting from readInput, which brings the whole input
 * into one block. loadPointFile turns that block into the point list itself, while readPointFile
 * leaves it unchanged and passes the records one at a time to a consumer. Only readPointFile looks
 * at the sidecar, and loadPointFile warns about trailing bytes only when asked.
 */
#include "point_file_read.h"

#include "count_words.h"
#include "file_steps.h"
#include "messages.h"
#include "point_record.h"
#include "point_records.h"
#include "sidecar.h"

namespace orvidan::num {

bool loadPointFile(const char* path, bool warnTrailing, PointList& points,
                   std::int64_t* fileBytes) {
  WholeInput raw;
  if (!readInput(path, raw)) return false;
  if (warnTrailing) warnTrailingBytes(shownName(path, "standardni vstup"), trailingBytes(raw.bytes()));
  // The size as read, trailing bytes included: 40 bytes give 2 points but report 40.
  if (fileBytes != nullptr) *fileBytes = raw.size;
  decodePointFile(raw.block, raw.size, points);
  return true;
}

void warnTrailingBytes(const char* name, std::int64_t trailing) {
  if (trailing <= 0) return;
  reportWarning("soubor '%s' konci %lld %s", name, static_cast<long long>(trailing),
                countForm(trailing, {"bytem, ktery netvori cely zaznam; vynechava se",
                                     "byty, ktere netvori cely zaznam; vynechavaji se",
                                     "byty, ktere netvori cely zaznam; vynechavaji se"}));
}


bool readPointFile(const char* path, PointConsumer& consumer) {
  WholeInput raw;
  if (!readInput(path, raw)) return false;
  const std::int64_t trailing = trailingBytes(raw.bytes());
  warnTrailingBytes(shownName(path, "standardni vstup"), trailing);
  SourceInfo info;
  // With 40 bytes read, trailing is 8 and the count is (40 - 8) / 16 = 2.
  info.count = (raw.size - trailing) / kRecordBytes;
  // A point file's coordinate system travels in its NAME.num.prj sidecar.
  if (!readSidecar(path, info.crsWkt)) return false;
  // A consumer can stop the reading here or at any point, so false from this function need not
  // mean that the file was bad.
  if (!consumer.begin(info)) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.block.data());
  for (std::int64_t r = 0; r < info.count; ++r) {
    const unsigned char* record = bytes + r * kRecordBytes;
    if (!consumer.point(decodeCoordinate(record + kXOffset), decodeCoordinate(record + kYOffset),
                        {})) {
      return false;
    }
  }
  return true;
}

}  // namespace orvidan::num

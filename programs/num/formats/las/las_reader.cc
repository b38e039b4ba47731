// Reading a LAS file in one pass from its start: the header block, the
// variable length records (the coordinate system, the Extra Bytes record
// whose number fields become attributes after the standard ones), on a seekable source the
// extended records after the points, then the points in blocks of whole
// records. Every size the header states is checked against the bytes there
// are before it is used.
#include "las_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "count_words.h"
#include "crs_text.h"
#include "file_steps.h"
#include "input_file.h"
#include "las_format.h"
#include "heap_array.h"
#include "las_header.h"
#include "messages.h"
#include "system_calls.h"

namespace orvidan::num {
namespace las {
namespace {

constexpr std::int64_t kPointBlockBytes = std::int64_t{1} << 20;
// The longest record other than a system's WKT that is read; a longer one
// is passed over.
constexpr std::uint64_t kLongestKeptRecord = std::uint64_t{1} << 24;

// What the reader keeps of the variable length records: the coordinate
// system and the Extra Bytes record.
struct KeptRecords {
  std::string wkt;
  unsigned epsg = 0;          // from the GeoTIFF keys; 0 when none
  bool otherGeoKeys = false;  // GeoTIFF keys without an EPSG code
  std::vector<unsigned char> extraBytes;  // the descriptors of "LASF_Spec" 4, when there
};

// Reads exactly `bytes` bytes, reporting a read error or a cut file (`what`
// names the part being read).
bool readExactly(LasSource& source, unsigned char* buffer, std::int64_t bytes, const char* shown,
                 const char* what) {
  const std::int64_t got = source.read(buffer, bytes);
  if (got == bytes) return true;
  if (got < 0) {
    reportError("nelze cist soubor '%s' (%s)", shown, describeSystemError(source.errorNumber()));
  } else {
    reportError("soubor '%s' je zkraceny: konci uvnitr %s", shown, what);
  }
  return false;
}

bool moveTo(LasSource& source, std::int64_t target, const char* shown, const char* what) {
  if (source.moveTo(target)) return true;
  if (source.errorNumber() != 0) {
    reportError("nelze cist soubor '%s' (%s)", shown, describeSystemError(source.errorNumber()));
  } else {
    reportError("soubor '%s' je zkraceny: konci pred %s", shown, what);
  }
  return false;
}

bool sameUser(const unsigned char* recordHeader, const char* user) {
  char field[kVlrUserIdSize + 1] = {};
  std::memcpy(field, recordHeader + kVlrUserId, kVlrUserIdSize);
  return std::strcmp(field, user) == 0;
}

// The EPSG code of the GeoTIFF key directory in `data`: the projected
// system's, else the geographic one's; 0 when it names neither. `anyKey`
// tells whether the directory has keys at all.
unsigned epsgOfGeoKeys(const std::vector<unsigned char>& data, bool& anyKey) {
  const std::size_t numbers = data.size() / 2;
  if (numbers < 4) return 0;
  const std::size_t keyCount = std::min<std::size_t>(loadU16(data.data() + 6), numbers / 4 - 1);
  unsigned projected = 0;
  unsigned geographic = 0;
  for (std::size_t k = 1; k <= keyCount; ++k) {
    const unsigned char* key = data.data() + 8 * k;
    anyKey = true;
    const unsigned id = loadU16(key);
    const unsigned location = loadU16(key + 2);
    const unsigned value = loadU16(key + 6);
    if (location != 0 || value == 0 || value == kUserDefinedGeoKeyValue) continue;
    if (id == kProjectedCsTypeGeoKey) projected = value;
    if (id == kGeographicTypeGeoKey) geographic = value;
  }
  return projected != 0 ? projected : geographic;
}

// True for the records of the coordinate system and the Extra Bytes record,
// whose data the reader keeps.
bool keep(const unsigned char* recordHeader) {
  if (sameUser(recordHeader, kSpecUser)) {
    return loadU16(recordHeader + kVlrRecordId) == kExtraBytesRecordId;
  }
  if (!sameUser(recordHeader, kProjectionUser)) return false;
  const unsigned id = loadU16(recordHeader + kVlrRecordId);
  return id == kWktRecordId || id == kGeoKeyRecordId;
}

// True for the record of the coordinate system as WKT.
bool isWktRecord(const unsigned char* recordHeader) {
  return sameUser(recordHeader, kProjectionUser) &&
         loadU16(recordHeader + kVlrRecordId) == kWktRecordId;
}

// Takes what a record of the coordinate system holds. The text of a WKT
// record is taken only where it is a system (parseCrsText); other text is
// passed over with a warning.
void takeCrs(const unsigned char* recordHeader, const std::vector<unsigned char>& data,
             const char* shown, KeptRecords& crs) {
  if (sameUser(recordHeader, kSpecUser)) {
    crs.extraBytes = data;
    return;
  }
  if (isWktRecord(recordHeader)) {
    const auto end = std::find(data.begin(), data.end(), 0);
    const std::string_view text(reinterpret_cast<const char*>(data.data()),
                                static_cast<std::size_t>(end - data.begin()));
    std::string wkt;
    if (parseCrsText(text, wkt) && isWkt(wkt)) {
      crs.wkt = std::move(wkt);
    } else {
      reportWarning("soubor '%s': zaznam WKT souradnicoveho systemu neobsahuje text WKT; "
                    "system se z nej nezachova",
                    shown);
    }
    return;
  }
  bool anyKey = false;
  const unsigned epsg = epsgOfGeoKeys(data, anyKey);
  if (epsg != 0) {
    crs.epsg = epsg;
  } else if (anyKey) {
    crs.otherGeoKeys = true;
  }
}

// True, after the message, for the record that marks a LASzip file.
bool refuseLaszip(const unsigned char* recordHeader, const char* shown) {
  if (!sameUser(recordHeader, kLaszipUser) ||
      loadU16(recordHeader + kVlrRecordId) != kLaszipRecordId) {
    return false;
  }
  reportError("soubor '%s' je komprimovany LAZ; rozbalte jej nejprve do nekomprimovaneho LAS",
              shown);
  return true;
}

// Reads the record data of `length` bytes, or moves past it.
bool takeRecord(LasSource& source, const unsigned char* recordHeader, std::uint64_t length,
                const char* shown, KeptRecords& crs) {
  const bool wkt = isWktRecord(recordHeader);
  const std::uint64_t longest =
      wkt ? static_cast<std::uint64_t>(kLongestCrsText) : kLongestKeptRecord;
  if (!keep(recordHeader) || length > longest) {
    if (wkt) {
      reportWarning("soubor '%s': zaznam WKT souradnicoveho systemu ma %llu bytu, vic nez %lld; "
                    "system se z nej nezachova",
                    shown, static_cast<unsigned long long>(length),
                    static_cast<long long>(kLongestCrsText));
    }
    return moveTo(source, source.position() + static_cast<std::int64_t>(length), shown,
                  "koncem zaznamu VLR");
  }
  std::vector<unsigned char> data(static_cast<std::size_t>(length));
  if (!readExactly(source, data.data(), static_cast<std::int64_t>(length), shown, "zaznamu VLR")) {
    return false;
  }
  takeCrs(recordHeader, data, shown, crs);
  return true;
}

// The variable length records between the header block and the points.
bool readVlrs(LasSource& source, const Header& header, const char* shown, KeptRecords& crs) {
  if (!moveTo(source, header.headerSize, shown, "zaznamy VLR")) return false;
  for (std::uint32_t r = 0; r < header.vlrCount; ++r) {
    std::array<unsigned char, kVlrHeaderSize> recordHeader{};
    const std::int64_t at = source.position();
    if (at + kVlrHeaderSize > header.pointOffset) {
      reportError("soubor '%s': zaznam VLR c. %u z %u presahuje zacatek bodu na bytu %u", shown,
                  r + 1, static_cast<unsigned>(header.vlrCount),
                  static_cast<unsigned>(header.pointOffset));
      return false;
    }
    if (!readExactly(source, recordHeader.data(), kVlrHeaderSize, shown, "zaznamu VLR")) {
      return false;
    }
    const unsigned length = loadU16(recordHeader.data() + kVlrLength);
    if (at + kVlrHeaderSize + length > header.pointOffset) {
      reportError("soubor '%s': zaznam VLR c. %u z %u presahuje zacatek bodu na bytu %u", shown,
                  r + 1, static_cast<unsigned>(header.vlrCount),
                  static_cast<unsigned>(header.pointOffset));
      return false;
    }
    if (refuseLaszip(recordHeader.data(), shown)) return false;
    if (!takeRecord(source, recordHeader.data(), length, shown, crs)) return false;
  }
  return true;
}

// The extended records after the points (LAS 1.4), on a seekable source.
bool readEvlrs(LasSource& source, const Header& header, std::int64_t pointsEnd, const char* shown,
               KeptRecords& crs) {
  const std::int64_t size = source.size();
  if (header.evlrStart < static_cast<std::uint64_t>(pointsEnd) ||
      header.evlrStart > static_cast<std::uint64_t>(size)) {
    reportError(
        "soubor '%s': rozsirene zaznamy (EVLR) maji zacinat na bytu %llu, mimo misto za "
        "body (%lld az %lld)",
        shown, static_cast<unsigned long long>(header.evlrStart), static_cast<long long>(pointsEnd),
        static_cast<long long>(size));
    return false;
  }
  if (!moveTo(source, static_cast<std::int64_t>(header.evlrStart), shown, "zaznamy EVLR")) {
    return false;
  }
  for (std::uint32_t r = 0; r < header.evlrCount; ++r) {
    std::array<unsigned char, kEvlrHeaderSize> recordHeader{};
    if (!readExactly(source, recordHeader.data(), kEvlrHeaderSize, shown, "zaznamu EVLR")) {
      return false;
    }
    const std::uint64_t length = loadU64(recordHeader.data() + kVlrLength);
    if (length > static_cast<std::uint64_t>(size - source.position())) {
      reportError("soubor '%s': zaznam EVLR c. %u z %u presahuje konec souboru", shown, r + 1,
                  static_cast<unsigned>(header.evlrCount));
      return false;
    }
    if (!takeRecord(source, recordHeader.data(), length, shown, crs)) return false;
  }
  return true;
}

std::string crsText(const KeptRecords& crs, const char* shown) {
  if (!crs.wkt.empty()) return crs.wkt;
  if (crs.epsg != 0) return "EPSG:" + std::to_string(crs.epsg);
  if (crs.otherGeoKeys) {
    reportWarning(
        "soubor '%s': souradnicovy system v klicich GeoTIFF neni dan kodem EPSG; "
        "nezachova se",
        shown);
  }
  return {};
}

// A field of the Extra Bytes record that is a number, given as an attribute.
struct ExtraField {
  std::size_t at;     // where it lies in the record
  unsigned type;      // 1-10: uint8 int8 uint16 int16 uint32 int32 uint64 int64 float double
  bool hasNoData;
  double noData;      // the raw value that stands for none
  double scale;
  double offset;
};

constexpr std::size_t kExtraSizes[11] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};

// The raw value of an extra field of `type` at `p`.
double extraValue(const unsigned char* p, unsigned type) {
  switch (type) {
    case 1: return p[0];
    case 2: return static_cast<signed char>(p[0]);
    case 3: return loadU16(p);
    case 4: return static_cast<std::int16_t>(loadU16(p));
    case 5: return loadU32(p);
    case 6: return loadI32(p);
    case 7: return static_cast<double>(loadU64(p));
    case 8: return static_cast<double>(static_cast<std::int64_t>(loadU64(p)));
    case 9: {
      const std::uint32_t bits = loadU32(p);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    default: return loadF64(p);
  }
}

// The extra fields of the Extra Bytes record's descriptors `data` that are
// numbers (types 1-10), their names appended to `names`; an undescribed field
// (type 0, its size in the options) or one of the deprecated arrays (11-30)
// only takes its room. None when the fields do not fit after the format's
// own in a record of `recordLength` bytes.
std::vector<ExtraField> extraFieldsOf(const std::vector<unsigned char>& data, int format,
                                      unsigned recordLength, std::vector<std::string>& names) {
  std::vector<ExtraField> fields;
  std::vector<std::string> fieldNames;
  std::size_t at = static_cast<std::size_t>(kRecordSizes[format]);
  for (std::size_t d = 0; d + kExtraBytesDescriptorSize <= data.size();
       d += kExtraBytesDescriptorSize) {
    const unsigned char* descriptor = data.data() + d;
    const unsigned type = descriptor[kExtraBytesType];
    const unsigned options = descriptor[kExtraBytesOptions];
    std::size_t size = options;
    if (type >= 1 && type <= 10) {
      size = kExtraSizes[type];
    } else if (type >= 11 && type <= 30) {
      size = kExtraSizes[(type - 11) % 10 + 1] * (type <= 20 ? 2 : 3);
    } else if (type != 0) {
      return {};
    }
    if (type >= 1 && type <= 10) {
      const unsigned char* noData = descriptor + kExtraBytesNoData;
      const bool floating = type >= 9;
      const bool isSigned = type % 2 == 0 && !floating;
      ExtraField field{at, type, (options & kExtraBytesNoDataBit) != 0,
                       floating   ? loadF64(noData)
                       : isSigned ? static_cast<double>(static_cast<std::int64_t>(loadU64(noData)))
                                  : static_cast<double>(loadU64(noData)),
                       (options & kExtraBytesScaleBit) != 0 ? loadF64(descriptor + kExtraBytesScale)
                                                            : 1.0,
                       (options & kExtraBytesOffsetBit) != 0
                           ? loadF64(descriptor + kExtraBytesOffset)
                           : 0.0};
      fields.push_back(field);
      char name[kExtraBytesNameSize + 1] = {};
      std::memcpy(name, descriptor + kExtraBytesName, kExtraBytesNameSize);
      fieldNames.emplace_back(name);
    }
    at += size;
  }
  if (at > recordLength) return {};
  names.insert(names.end(), fieldNames.begin(), fieldNames.end());
  return fields;
}

// Where the attributes of a point format lie in its record.
struct RecordLayout {
  BitField returnNumber;
  BitField classification;
  int gpsTimeAt;  // -1 when the format has no GPS time
  std::vector<BitField> codes;  // the format's fields of kCodeFields, in order
};

RecordLayout layoutOf(int format) {
  RecordLayout layout = format >= 6
                            ? RecordLayout{kReturnNumber, kClass, kGpsTime, {}}
                            : RecordLayout{kLegacyReturnNumber, kLegacyClass,
                                           hasGpsTime(format) ? kLegacyGpsTime : -1, {}};
  for (const CodeField& field : kCodeFields) {
    if (placeIn(field, format).at >= 0) layout.codes.push_back(placeIn(field, format));
  }
  return layout;
}

// Streams `count` records into `consumer`, block by block.
bool streamPoints(LasSource& source, const Header& header, const char* shown,
                  const std::vector<ExtraField>& extras, PointConsumer& consumer) {
  const std::int64_t recordLength = header.recordLength;
  const std::int64_t blockRecords = std::max<std::int64_t>(1, kPointBlockBytes / recordLength);
  HeapArray<unsigned char> block;
  if (!block.allocate(blockRecords * recordLength)) {
    reportError("nedostatek pameti pro body souboru '%s'", shown);
    return false;
  }
  const RecordLayout layout = layoutOf(header.pointFormat);
  const std::size_t firstCode = layout.gpsTimeAt >= 0 ? 5 : 4;
  const std::size_t standardCount = firstCode + layout.codes.size();
  std::vector<double> attributes(standardCount + extras.size());
  std::uint64_t done = 0;
  while (done < header.pointCount) {
    const std::int64_t records = static_cast<std::int64_t>(std::min<std::uint64_t>(
        header.pointCount - done, static_cast<std::uint64_t>(blockRecords)));
    const std::int64_t got = source.read(block.data(), records * recordLength);
    if (got < 0) {
      reportError("nelze cist soubor '%s' (%s)", shown, describeSystemError(source.errorNumber()));
      return false;
    }
    if (got < records * recordLength) {
      reportError(
          "soubor '%s' je zkraceny: ma jen %llu celych bodu z %llu, ktere uvadi hlavicka", shown,
          static_cast<unsigned long long>(done + static_cast<std::uint64_t>(got / recordLength)),
          static_cast<unsigned long long>(header.pointCount));
      return false;
    }
    for (std::int64_t i = 0; i < records; ++i) {
      const unsigned char* record = block.data() + i * recordLength;
      const double x =
          static_cast<double>(loadI32(record + kPointX)) * header.scale[0] + header.offset[0];
      const double y =
          static_cast<double>(loadI32(record + kPointY)) * header.scale[1] + header.offset[1];
      attributes[0] =
          static_cast<double>(loadI32(record + kPointZ)) * header.scale[2] + header.offset[2];
      attributes[1] = loadU16(record + kPointIntensity);
      attributes[2] = loadBits(record, layout.returnNumber);
      attributes[3] = loadBits(record, layout.classification);
      if (layout.gpsTimeAt >= 0) attributes[4] = loadF64(record + layout.gpsTimeAt);
      for (std::size_t c = 0; c < layout.codes.size(); ++c) {
        attributes[firstCode + c] = loadBits(record, layout.codes[c]);
      }
      for (std::size_t e = 0; e < extras.size(); ++e) {
        const ExtraField& field = extras[e];
        const double raw = extraValue(record + field.at, field.type);
        attributes[standardCount + e] =
            field.hasNoData && raw == field.noData ? std::numeric_limits<double>::quiet_NaN()
                                                   : raw * field.scale + field.offset;
      }
      if (!consumer.point(x, y, std::span<const double>(attributes.data(), attributes.size()))) {
        return false;
      }
    }
    done += static_cast<std::uint64_t>(records);
  }
  return true;
}

}  // namespace

bool readLasSource(LasSource& source, const char* shown, PointConsumer& consumer) {
  std::array<unsigned char, kHeaderSize14> bytes{};
  std::int64_t got = source.read(bytes.data(), kHeaderSize10);
  if (got >= kHeaderSize10) {
    const std::int64_t more =
        source.read(bytes.data() + got, headerBytesToDecode(bytes.data()) - got);
    got = more < 0 ? -1 : got + more;
  }
  if (got < 0) {
    reportError("nelze cist soubor '%s' (%s)", shown, describeSystemError(source.errorNumber()));
    return false;
  }
  Header header;
  if (!decodeHeader(bytes.data(), static_cast<int>(got), shown, header)) return false;

  KeptRecords crs;
  if (!readVlrs(source, header, shown, crs)) return false;
  if (!moveTo(source, header.pointOffset, shown, "zacatkem bodu")) return false;

  SourceInfo info;
  info.attributes = {"z", "intensity", "return_number", "classification"};
  info.kinds = {AttributeKind::measure, AttributeKind::measure, AttributeKind::code,
                AttributeKind::code};
  if (hasGpsTime(header.pointFormat)) {
    info.attributes.emplace_back("gps_time");
    info.kinds.push_back(AttributeKind::measure);
  }
  for (const CodeField& field : kCodeFields) {
    if (placeIn(field, header.pointFormat).at < 0) continue;
    info.attributes.emplace_back(field.name);
    info.kinds.push_back(AttributeKind::code);
  }
  if (source.seekable()) {
    const std::uint64_t room = static_cast<std::uint64_t>(source.size() - header.pointOffset);
    if (header.pointCount > room / header.recordLength) {
      reportError(
          "soubor '%s': hlavicka uvadi %llu %s po %u bytech, soubor jich od bytu %u "
          "obsahuje jen %llu",
          shown, static_cast<unsigned long long>(header.pointCount),
          // Any count past 4 takes the same word, and fits a long long.
          countForm(header.pointCount > 4 ? 5 : static_cast<long long>(header.pointCount),
                    kPointWords),
          header.recordLength,
          static_cast<unsigned>(header.pointOffset),
          static_cast<unsigned long long>(room / header.recordLength));
      return false;
    }
    info.count = static_cast<std::int64_t>(header.pointCount);
    if (header.evlrCount > 0) {
      const std::int64_t pointsEnd =
          header.pointOffset + info.count * static_cast<std::int64_t>(header.recordLength);
      if (!readEvlrs(source, header, pointsEnd, shown, crs)) return false;
      if (!moveTo(source, header.pointOffset, shown, "zacatkem bodu")) return false;
    }
  } else if (header.evlrCount > 0 && crs.wkt.empty() && crs.epsg == 0) {
    reportError(
        "soubor '%s' ma za body rozsirene zaznamy (EVLR), v nichz muze byt "
        "souradnicovy system; jednim pruchodem je nelze precist, zadejte soubor jmenem",
        shown);
    return false;
  }
  info.crsWkt = crsText(crs, shown);
  const std::vector<ExtraField> extras =
      extraFieldsOf(crs.extraBytes, header.pointFormat, header.recordLength, info.attributes);
  if (!consumer.begin(info)) return false;
  return streamPoints(source, header, shown, extras, consumer);
}

}  // namespace las

bool readLas(const char* path, PointConsumer& consumer) {
  const char* shown = shownName(path, "standardni vstup");
  InputFile input;
  int errorNumber = 0;
  const InputStatus status = input.open(path, errorNumber);
  if (status != InputStatus::ok) return reportInputFailure(path, status, errorNumber, -1, 0);
  if (input.isStream()) {
    las::LasSource source(input);
    return las::readLasSource(source, shown, consumer);
  }
  // A regular file is positioned freely, from its start.
  const int fd = input.descriptor();
  struct stat file {};
  std::int64_t size = -1;
  if (systemCalls().fstat(fd, &file) == 0 && systemCalls().lseek(fd, 0, SEEK_SET) == 0) {
    size = file.st_size;
  }
  las::LasSource source(fd, size);
  return las::readLasSource(source, shown, consumer);
}

}  // namespace orvidan::num

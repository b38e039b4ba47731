// The binary layout of a LAS file (versions 1.0 to 1.4, uncompressed) as
// named constants, the little-endian loads and stores of its fields, and the
// public header block decoded into a plain value. Pure functions of bytes:
// the reader, the writer and the tests share them.
//
// A LAS file, every number little-endian:
//
//   public header block (headerSize bytes, 227 in 1.0-1.2, 235 in 1.3, 375 in 1.4)
//     offset size  field
//       0    4     file signature "LASF"
//       4    2     file source id (1.0: reserved)
//       6    2     global encoding (bit 0 GPS time type, bit 4 CRS is WKT)
//       8   16     project GUID
//      24    1     version major (1)
//      25    1     version minor (0-4)
//      26   32     system identifier
//      58   32     generating software
//      90    2     file creation day of year
//      92    2     file creation year
//      94    2     header size
//      96    4     offset to point data
//     100    4     number of variable length records
//     104    1     point data record format (bits 6 and 7: compressed)
//     105    2     point data record length
//     107    4     legacy number of point records
//     111   20     legacy number of points by return (5 x 4)
//     131   24     X, Y, Z scale factor (double)
//     155   24     X, Y, Z offset (double)
//     179   48     max X, min X, max Y, min Y, max Z, min Z (double)
//     227    8     (1.3) start of waveform data packet record
//     235    8     (1.4) start of first extended variable length record
//     243    4     (1.4) number of extended variable length records
//     247    8     (1.4) number of point records
//     255  120     (1.4) number of points by return (15 x 8)
//
//   variable length records (VLR), each a 54-byte header and its data
//       0    2     reserved (1.0: 0xAABB)
//       2   16     user id, NUL padded ("LASF_Projection", "laszip encoded", ...)
//      18    2     record id
//      20    2     record length after header
//      22   32     description
//
//   (1.0: the two bytes 0xDD 0xCC before the points; the offset skips them)
//
//   point data records at "offset to point data", each "record length" bytes:
//   the format's fields below, then extra bytes (described by the Extra
//   Bytes record, below, or undescribed)
//     formats 0-5                         formats 6-10
//       0  4  X (int32)                     0  4  X (int32)
//       4  4  Y                             4  4  Y
//       8  4  Z                             8  4  Z
//      12  2  intensity                    12  2  intensity
//      14  1  return number (bits 0-2),    14  1  return number (bits 0-3),
//             number of returns (3-5),            number of returns (4-7)
//             scan direction, edge         15  1  classification flags, channel,
//      15  1  classification (bits 0-4),          scan direction, edge
//             synthetic, key-point,        16  1  classification
//             withheld                     17  1  user data
//      16  1  scan angle rank (int8)       18  2  scan angle (int16)
//      17  1  user data                    20  2  point source id
//      18  2  point source id              22  8  GPS time (double)
//      20  8  GPS time (formats 1, 3-5)    30     RGB (7, 8, 10), NIR (8, 10),
//      ..     RGB (2, 3, 5), wave packet          wave packet (9, 10)
//             (4, 5)
//     record sizes: 20 28 26 34 57 63 30 36 38 59 67
//
//   (1.4) extended variable length records at "start of first EVLR", after
//   the points, each a 60-byte header (as a VLR's, the length being 8 bytes
//   at 20) and its data
//
// The coordinate system: the record "LASF_Projection" 2112 holds OGC WKT
// (NUL terminated); "LASF_Projection" 34735 the GeoTIFF key directory, an
// array of uint16: version, revision, minor revision, key count, then per key
// id, location (0: the value is the fourth number), count, value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvidan::num::las {

// --- the public header block ---
inline constexpr int kSignature = 0;
inline constexpr int kGlobalEncoding = 6;
inline constexpr int kVersionMajor = 24;
inline constexpr int kVersionMinor = 25;
inline constexpr int kSystemIdentifier = 26;
inline constexpr int kGeneratingSoftware = 58;
inline constexpr int kTextFieldSize = 32;
inline constexpr int kHeaderSize = 94;
inline constexpr int kPointOffset = 96;
inline constexpr int kVlrCount = 100;
inline constexpr int kPointFormat = 104;
inline constexpr int kRecordLength = 105;
inline constexpr int kLegacyPointCount = 107;
inline constexpr int kLegacyPointsByReturn = 111;
inline constexpr int kScale = 131;     // X, Y, Z
inline constexpr int kOffset = 155;    // X, Y, Z
inline constexpr int kMaxX = 179;      // then min X, max Y, min Y, max Z, min Z
inline constexpr int kEvlrStart = 235;
inline constexpr int kEvlrCount = 243;
inline constexpr int kPointCount = 247;
inline constexpr int kPointsByReturn = 255;

inline constexpr int kHeaderSize10 = 227;   // 1.0, 1.1 and 1.2
inline constexpr int kHeaderSize13 = 235;
inline constexpr int kHeaderSize14 = 375;

inline constexpr unsigned kWktEncodingBit = 1u << 4;
inline constexpr unsigned kCompressedFormatBits = 0xC0;

// --- variable length records ---
inline constexpr int kVlrHeaderSize = 54;
inline constexpr int kEvlrHeaderSize = 60;
inline constexpr int kVlrUserId = 2;
inline constexpr int kVlrUserIdSize = 16;
inline constexpr int kVlrRecordId = 18;
inline constexpr int kVlrLength = 20;
inline constexpr int kVlrDescription = 22;   // 32 bytes (EVLR: at 28)

inline constexpr const char* kProjectionUser = "LASF_Projection";
inline constexpr int kWktRecordId = 2112;
inline constexpr int kGeoKeyRecordId = 34735;
inline constexpr const char* kLaszipUser = "laszip encoded";
inline constexpr int kLaszipRecordId = 22204;

// The Extra Bytes record: one 192-byte descriptor an extra field, in the
// order of the fields after the format's own in each point record:
//     0  2 reserved, 2 1 data type (0: `options` bytes undescribed; 1-10:
//     uint8 int8 uint16 int16 uint32 int32 uint64 int64 float double), 3 1
//     options (bit 0 no_data valid, 3 scale valid, 4 offset valid), 4 32 name,
//     40 8 no_data, 64 8 min, 88 8 max, 112 8 scale, 136 8 offset,
//     160 32 description
inline constexpr const char* kSpecUser = "LASF_Spec";
inline constexpr int kExtraBytesRecordId = 4;
inline constexpr std::size_t kExtraBytesDescriptorSize = 192;
inline constexpr unsigned kExtraBytesDouble = 10;
inline constexpr std::size_t kExtraBytesType = 2;
inline constexpr std::size_t kExtraBytesOptions = 3;
inline constexpr std::size_t kExtraBytesName = 4;
inline constexpr std::size_t kExtraBytesNameSize = 32;
inline constexpr std::size_t kExtraBytesNoData = 40;
inline constexpr std::size_t kExtraBytesScale = 112;
inline constexpr std::size_t kExtraBytesOffset = 136;
inline constexpr unsigned kExtraBytesNoDataBit = 1;
inline constexpr unsigned kExtraBytesScaleBit = 8;
inline constexpr unsigned kExtraBytesOffsetBit = 16;

inline constexpr int kGeographicTypeGeoKey = 2048;
inline constexpr int kProjectedCsTypeGeoKey = 3072;
inline constexpr unsigned kUserDefinedGeoKeyValue = 32767;

// --- point data records ---
inline constexpr int kLastPointFormat = 10;
inline constexpr int kRecordSizes[kLastPointFormat + 1] = {20, 28, 26, 34, 57, 63,
                                                           30, 36, 38, 59, 67};
inline constexpr int kPointX = 0;
inline constexpr int kPointY = 4;
inline constexpr int kPointZ = 8;
inline constexpr int kPointIntensity = 12;
inline constexpr int kPointReturns = 14;
inline constexpr int kLegacyClassification = 15;   // formats 0-5
inline constexpr int kLegacyGpsTime = 20;          // formats 1, 3, 4, 5
inline constexpr int kClassification = 16;         // formats 6-10
inline constexpr int kGpsTime = 22;                // formats 6-10

inline bool hasGpsTime(int format) { return format != 0 && format != 2; }

// Where a code or flag of a point record lies: `bits` bits from bit `shift`
// of byte `at` (a 16-bit little-endian field when bits is 16); at -1 where
// the record has no such field.
struct BitField {
  int at;
  int shift;
  int bits;
};

// A code or flag of the point records besides the return number and the
// classification, which come first among the attributes: its attribute's
// name and its place in the legacy formats (0-5) and in formats 6-10.
struct CodeField {
  const char* name;
  BitField legacy;
  BitField modern;
};

inline constexpr BitField kLegacyReturnNumber{kPointReturns, 0, 3};
inline constexpr BitField kReturnNumber{kPointReturns, 0, 4};
inline constexpr BitField kLegacyClass{kLegacyClassification, 0, 5};
inline constexpr BitField kClass{kClassification, 0, 8};

inline constexpr CodeField kCodeFields[] = {
    {"number_of_returns", {kPointReturns, 3, 3}, {kPointReturns, 4, 4}},
    {"scan_direction", {kPointReturns, 6, 1}, {15, 6, 1}},
    {"edge_of_flight_line", {kPointReturns, 7, 1}, {15, 7, 1}},
    {"synthetic", {kLegacyClassification, 5, 1}, {15, 0, 1}},
    {"key_point", {kLegacyClassification, 6, 1}, {15, 1, 1}},
    {"withheld", {kLegacyClassification, 7, 1}, {15, 2, 1}},
    {"overlap", {-1, 0, 0}, {15, 3, 1}},
    {"scanner_channel", {-1, 0, 0}, {15, 4, 2}},
    {"user_data", {17, 0, 8}, {17, 0, 8}},
    {"point_source_id", {18, 0, 16}, {20, 0, 16}},
};

// The field's place in records of point format `format`.
inline const BitField& placeIn(const CodeField& field, int format) {
  return format >= 6 ? field.modern : field.legacy;
}

// The value of `field` in `record`.
inline unsigned loadBits(const unsigned char* record, const BitField& field) {
  if (field.bits == 16) return static_cast<unsigned>(record[field.at] | record[field.at + 1] << 8);
  return (record[field.at] >> field.shift) & ((1u << field.bits) - 1);
}

// Stores `value` (at most the field's greatest) into `field` of `record`.
inline void storeBits(unsigned char* record, const BitField& field, unsigned value) {
  if (field.bits == 16) {
    record[field.at] = static_cast<unsigned char>(value & 0xff);
    record[field.at + 1] = static_cast<unsigned char>(value >> 8);
    return;
  }
  const unsigned mask = ((1u << field.bits) - 1) << field.shift;
  record[field.at] = static_cast<unsigned char>((record[field.at] & ~mask) | (value << field.shift));
}

// --- little-endian fields ---
inline std::uint16_t loadU16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t loadU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t loadU64(const unsigned char* p) {
  return static_cast<std::uint64_t>(loadU32(p)) | static_cast<std::uint64_t>(loadU32(p + 4)) << 32;
}
inline std::int32_t loadI32(const unsigned char* p) {
  return static_cast<std::int32_t>(loadU32(p));
}
inline double loadF64(const unsigned char* p) {
  const std::uint64_t bits = loadU64(p);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline void storeU16(unsigned char* p, std::uint32_t value) {
  p[0] = static_cast<unsigned char>(value);
  p[1] = static_cast<unsigned char>(value >> 8);
}
inline void storeU32(unsigned char* p, std::uint32_t value) {
  storeU16(p, value & 0xffff);
  storeU16(p + 2, value >> 16);
}
inline void storeU64(unsigned char* p, std::uint64_t value) {
  storeU32(p, static_cast<std::uint32_t>(value));
  storeU32(p + 4, static_cast<std::uint32_t>(value >> 32));
}
inline void storeF64(unsigned char* p, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  storeU64(p, bits);
}

// The public header block, as far as reading needs it.
struct Header {
  int minorVersion = 0;
  unsigned headerSize = 0;
  unsigned globalEncoding = 0;
  std::uint32_t pointOffset = 0;
  std::uint32_t vlrCount = 0;
  int pointFormat = 0;                 // 0-10
  unsigned recordLength = 0;           // at least kRecordSizes[pointFormat]
  std::uint64_t pointCount = 0;        // 1.4: the 64-bit count (the legacy one when that is 0)
  double scale[3] = {1, 1, 1};
  double offset[3] = {0, 0, 0};
  std::uint64_t evlrStart = 0;         // 1.4; 0 when there are none
  std::uint32_t evlrCount = 0;
};

// How many bytes of the header block a reader needs to decode it: the first
// kHeaderSize10 bytes tell the version and the size.
int headerBytesToDecode(const unsigned char* first227);

// Decodes the header block from its first `size` bytes (at least
// kHeaderSize10, and headerBytesToDecode() when the file has them). Returns
// false, having reported on standard error why the file `shown` cannot be
// read (not LAS, a version or point format it does not know, compressed,
// sizes that contradict each other).
bool decodeHeader(const unsigned char* bytes, int size, const char* shown, Header& header);

}  // namespace orvidan::num::las

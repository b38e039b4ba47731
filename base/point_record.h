// The point file: a plain sequence of 16-byte point records and nothing else,
// no header, no trailer, no count. Input and output share the format, so every
// output file is a valid input file.
//
// Record layout (record i occupies bytes 16*i .. 16*i+15):
//   offset 0, 8 bytes: X, IEEE-754 binary64, little-endian
//   offset 8, 8 bytes: Y, IEEE-754 binary64, little-endian
// Bytes after the last whole record (1 to 15) belong to no record.
//
// Values are copied bit for bit in both directions: infinities, NaNs with their
// payloads and -0.0 survive a load and a write unchanged.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace orvidan {

inline constexpr std::int64_t kCoordinateBytes = 8;
inline constexpr std::int64_t kRecordBytes = 2 * kCoordinateBytes;
inline constexpr std::int64_t kXOffset = 0;
inline constexpr std::int64_t kYOffset = kCoordinateBytes;

static_assert(sizeof(double) == kCoordinateBytes && std::numeric_limits<double>::is_iec559,
              "point records hold IEEE-754 binary64 coordinates");

// Reads the little-endian double stored at `bytes`.
inline double decodeCoordinate(const unsigned char* bytes) {
  std::uint64_t bits = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bits, bytes, sizeof bits);
  } else {
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
  }
  return std::bit_cast<double>(bits);
}

// Stores `value` at `bytes` as a little-endian double.
inline void encodeCoordinate(double value, unsigned char* bytes) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(bytes, &bits, sizeof bits);
  } else {
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  }
}

// Writes one whole record (X then Y) at `record`.
inline void encodeRecord(double x, double y, unsigned char* record) {
  encodeCoordinate(x, record + kXOffset);
  encodeCoordinate(y, record + kYOffset);
}

// RecordBlock: up to `Records` records encoded one after the other, the
// buffer of both programs' point file writers, which hand it on whole to
// their file and clear it. Holds its bytes inline: keep it on the heap or in
// an object that is, for blocks of many records.
template <std::int64_t Records>
class RecordBlock {
 public:
  static constexpr std::int64_t kCapacity = Records;

  bool full() const { return records_ == Records; }
  bool empty() const { return records_ == 0; }
  std::int64_t records() const { return records_; }
  // REQUIRES: !full().
  void add(double x, double y) { encodeRecord(x, y, bytes_ + records_++ * kRecordBytes); }
  const unsigned char* bytes() const { return bytes_; }
  std::int64_t byteCount() const { return records_ * kRecordBytes; }
  void clear() { records_ = 0; }

 private:
  unsigned char bytes_[Records * kRecordBytes];
  std::int64_t records_ = 0;
};

}  // namespace orvidan

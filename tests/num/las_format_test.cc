// The LAS reader and writer: every point format of every version, the
// coordinate system records, the files it must refuse, pipes, and writing
// followed by reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "las_format.h"
#include "las_header.h"
#include "las_reader.h"
#include "string_sink.h"

namespace orvidan::num {
namespace {

using Bytes = std::vector<unsigned char>;
using testing::StringSink;

// Stores the low 16 bits of v with the low byte first, the order LAS uses, whatever the byte order
// of the host. Like the helpers after it, it overwrites bytes that must already exist, so the
// vector has to be sized before the call.
void putU16(Bytes& b, std::size_t at, unsigned v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void putU32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
void putU64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
// Copies the bit pattern rather than converting the value, so NaN and -0.0 arrive unchanged in the
// file.
void putF64(Bytes& b, std::size_t at, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  putU64(b, at, bits);
}

// The three axes have different scales and offsets, so a reader that mixes up two axes gives wrong
// coordinates instead of passing by luck.
constexpr double kScale[3] = {0.01, 0.02, 0.5};
constexpr double kOffset[3] = {1000, -2000, 10};
// Record length by point format, 0 to 10, without extra bytes. The format number is the index, so
// a format above 10 must not reach it.
constexpr int kRecordSizes[] = {20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67};

// Builds a variable length record: the user name at byte 2, the ID at 18, the data length at 20,
// then the data. The extended form has a 60-byte header because its length takes 8 bytes instead
// of 2. The user field has 16 bytes, so a longer name would run into the ID, and plain data above
// 65535 bytes would have its length cut to 16 bits.
Bytes record(const char* user, unsigned id, const Bytes& data, bool extended) {
  const std::size_t headerSize = extended ? 60 : 54;
  Bytes r(headerSize + data.size(), 0);
  std::memcpy(r.data() + 2, user, std::strlen(user));
  putU16(r, 18, id);
  if (extended) {
    putU64(r, 20, data.size());
  } else {
    putU16(r, 20, static_cast<unsigned>(data.size()));
  }
  std::copy(data.begin(), data.end(), r.begin() + static_cast<std::ptrdiff_t>(headerSize));
  return r;
}

// The closing zero byte belongs to the data and is counted in the record's length: an 11-character
// text gives 12 bytes.
Bytes textData(const std::string& text) {
  Bytes data(text.begin(), text.end());
  data.push_back(0);
  return data;
}

// A GeoTIFF key directory with the keys (id, value), each stored in place.
Bytes geoKeys(const std::vector<std::pair<unsigned, unsigned>>& keys) {
  // Eight bytes of heading (version, revision, minor revision, number of keys) are followed by
  // eight for each key, so two keys take 24 bytes. Numbers not set below stay 0, among them the
  // location of each key, where 0 means that the value stands in the entry itself.
  Bytes data(8 + 8 * keys.size(), 0);
  putU16(data, 0, 1);
  putU16(data, 2, 1);
  putU16(data, 6, static_cast<unsigned>(keys.size()));
  for (std::size_t k = 0; k < keys.size(); ++k) {
    putU16(data, 8 + 8 * k, keys[k].first);
    putU16(data, 8 + 8 * k + 4, 1);
    putU16(data, 8 + 8 * k + 6, keys[k].second);
  }
  return data;
}

// A LAS file as a test wants it: point i has the records (100 i - 7,
// -3 i, 2 i), intensity 100 + i, the returns byte 0x2D, the classification
// byte 0xE5 and GPS time 1e9 + i + 0.25.
struct LasFile {
  int minor = 4;
  int format = 6;
  int extraBytes = 0;
  std::uint64_t points = 3;
  // False leaves the 32-bit count at byte 107 zero, so the number of points stands only in the
  // 64-bit field of a 1.4 header.
  bool legacyCount = true;
  std::vector<Bytes> vlrs;
  // Needs minor 4: the fields that point to these records, at bytes 235 and 243, lie beyond the
  // shorter headers, and setting them there would overwrite records or points.
  std::vector<Bytes> evlrs;

  // Lays the parts out in file order: header, VLRs, points, EVLRs. The offsets of the points and
  // of the EVLRs are the size of the buffer at that moment, so each must be stored just before its
  // part is appended.
  Bytes bytes() const {
    const unsigned headerSize = minor >= 4 ? 375 : minor == 3 ? 235 : 227;
    Bytes b(headerSize, 0);
    std::memcpy(b.data(), "LASF", 4);
    b[24] = 1;
    b[25] = static_cast<unsigned char>(minor);
    putU16(b, 94, headerSize);
    putU32(b, 100, static_cast<std::uint32_t>(vlrs.size()));
    b[104] = static_cast<unsigned char>(format);
    const int length = kRecordSizes[format] + extraBytes;
    putU16(b, 105, static_cast<unsigned>(length));
    if (legacyCount) putU32(b, 107, static_cast<std::uint32_t>(points));
    for (int a = 0; a < 3; ++a) {
      putF64(b, 131 + 8 * a, kScale[a]);
      putF64(b, 155 + 8 * a, kOffset[a]);
    }
    if (minor >= 4) putU64(b, 247, points);
    for (const Bytes& v : vlrs) b.insert(b.end(), v.begin(), v.end());
    // LAS 1.0 puts a two-byte signature before the points. It is added before the offset is
    // stored, so the offset points past it.
    if (minor == 0) b.insert(b.end(), {0xDD, 0xCC});
    putU32(b, 96, static_cast<std::uint32_t>(b.size()));
    for (std::uint64_t i = 0; i < points; ++i) {
      // Bytes that are not set below stay 0xAB, not zero, so a value read from a wrong place
      // rarely looks right.
      Bytes p(static_cast<std::size_t>(length), 0xAB);
      // Computed as a signed number and then stored as its two's complement: point 0 has -7,
      // stored as 0xFFFFFFF9, so the reader must take the field as signed.
      putU32(p, 0, static_cast<std::uint32_t>(100 * static_cast<int>(i) - 7));
      putU32(p, 4, static_cast<std::uint32_t>(-3 * static_cast<int>(i)));
      putU32(p, 8, static_cast<std::uint32_t>(2 * i));
      putU16(p, 12, static_cast<unsigned>(100 + i));
      p[14] = 0x2D;
      // Formats 6 and up have a separate flags byte at 15, which moves the classification to 16.
      // In the older formats byte 15 holds the class and the flags together.
      p[format >= 6 ? 16 : 15] = 0xE5;
      const double gps = 1e9 + static_cast<double>(i) + 0.25;
      // GPS time starts at byte 22 in formats 6 and up and at byte 20 in formats 1, 3, 4 and 5.
      // Formats 0 and 2 have none.
      if (format >= 6) {
        putF64(p, 22, gps);
      } else if (format != 0 && format != 2) {
        putF64(p, 20, gps);
      }
      b.insert(b.end(), p.begin(), p.end());
    }
    if (!evlrs.empty()) {
      putU64(b, 235, b.size());
      putU32(b, 243, static_cast<std::uint32_t>(evlrs.size()));
      for (const Bytes& v : evlrs) b.insert(b.end(), v.begin(), v.end());
    }
    return b;
  }
};

struct ReadResult {
  bool ok = false;
  PointTable table;
  std::string messages;
};

// Reads from memory under the name "f.las", which the messages are expected to carry. Standard
// error is captured around the read, so a test can check the wording and the number of messages.
ReadResult readBytes(const Bytes& bytes) {
  ReadResult result;
  las::LasSource source(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  ::testing::internal::CaptureStderr();
  result.ok = las::readLasSource(source, "f.las", result.table);
  result.messages = ::testing::internal::GetCapturedStderr();
  return result;
}

// Reads `bytes` from a pipe, which can be read only once and only forward.
ReadResult readThroughPipe(const Bytes& bytes) {
  ReadResult result;
  int ends[2];
  if (::pipe(ends) != 0) return result;
  // A second thread writes because a pipe holds a limited amount: one thread doing both would
  // block in write once the pipe is full, with nobody reading. A write may also take just part of
  // the data, hence the loop.
  std::thread writer([&bytes, fd = ends[1]] {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t now = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (now <= 0) break;
      done += static_cast<std::size_t>(now);
    }
    ::close(fd);
  });
  // A pipe has no size to give, so -1 stands in its place.
  las::LasSource source(ends[0], -1);
  ::testing::internal::CaptureStderr();
  result.ok = las::readLasSource(source, "-", result.table);
  result.messages = ::testing::internal::GetCapturedStderr();
  ::close(ends[0]);  // the writer then stops at a refused file
  // The thread uses the caller's bytes by reference, so it has to end before this function
  // returns. Destroying a thread that is still joinable would also end the program.
  writer.join();
  return result;
}

struct FormatCase {
  int minor;
  int format;
};

class EveryFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(EveryFormat, GivesScaledCoordinatesAndTheAttributesOfTheFormat) {
  LasFile file;
  file.minor = GetParam().minor;
  file.format = GetParam().format;
  // Five bytes follow the standard fields of each record, so the reader must step by the record
  // length in the header, not by the size of the format. No record describes them, and the
  // expected names have no entry for them.
  file.extraBytes = 5;
  for (const bool pipe : {false, true}) {
    const ReadResult read = pipe ? readThroughPipe(file.bytes()) : readBytes(file.bytes());
    ASSERT_TRUE(read.ok) << read.messages;
    const bool modern = file.format >= 6;
    const bool gps = file.format != 0 && file.format != 2;
    std::vector<std::string> names = {"z", "intensity", "return_number", "classification"};
    if (gps) names.emplace_back("gps_time");
    // Index of number_of_returns: 5 when the format has GPS time, 4 when it has not. The checks
    // below count the flags from here, so codes + 3 is synthetic and codes + 5 is withheld.
    const std::size_t codes = names.size();
    for (const char* name : {"number_of_returns", "scan_direction", "edge_of_flight_line",
                             "synthetic", "key_point", "withheld"}) {
      names.emplace_back(name);
    }
    if (modern) names.insert(names.end(), {"overlap", "scanner_channel"});
    names.insert(names.end(), {"user_data", "point_source_id"});
    EXPECT_EQ(read.table.info.attributes, names);
    // The codes and flags are codes, the rest measures.
    EXPECT_EQ(read.table.info.kinds[2], AttributeKind::code);
    EXPECT_EQ(read.table.info.kinds[1], AttributeKind::measure);
    EXPECT_EQ(read.table.info.kinds.back(), AttributeKind::code);
    // The header read from a pipe does hold the number of points, but the count passed on is -1,
    // unknown, since the size of a pipe cannot confirm it beforehand.
    EXPECT_EQ(read.table.info.count, pipe ? -1 : 3);
    ASSERT_EQ(read.table.xs.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const auto at = static_cast<std::size_t>(i);
      // Record times scale plus offset, in the same order as a reader computes it, so the doubles
      // can be compared exactly. Point 1 has X record 93, which gives 93 * 0.01 + 1000 = 1000.93.
      EXPECT_EQ(read.table.xs[at], (100.0 * i - 7) * 0.01 + 1000);
      EXPECT_EQ(read.table.ys[at], (-3.0 * i) * 0.02 - 2000);
      EXPECT_EQ(read.table.values[0][at], (2.0 * i) * 0.5 + 10);
      EXPECT_EQ(read.table.values[1][at], 100 + i);
      // 0x2D is 0010 1101 in binary: the low four bits give 13 and the high four 2, while the
      // legacy split gives 5 from the low three bits and 5 from the next three. 0xE5 is 1110 0101,
      // 229 as a whole or 5 in its low five bits.
      EXPECT_EQ(read.table.values[2][at], modern ? 13 : 5);   // 0x2D, 4 or 3 bits
      EXPECT_EQ(read.table.values[3][at], modern ? 229 : 5);  // 0xE5, 8 or 5 bits
      EXPECT_EQ(read.table.values[codes][at], modern ? 2 : 5);  // returns: 0x2D's high bits
      // Legacy: synthetic, key-point and withheld are the top bits of 0xE5.
      if (!modern) {
        EXPECT_EQ(read.table.values[codes + 3][at], 1);
        EXPECT_EQ(read.table.values[codes + 5][at], 1);
      }
      if (gps) {
        EXPECT_EQ(read.table.values[4][at], 1e9 + i + 0.25);
      }
    }
  }
}

// Formats 0 to 10 each occur at least once, in a version that has them. The pair 1.4 with format 0
// adds an old record layout under the long header.
INSTANTIATE_TEST_SUITE_P(Las, EveryFormat,
                         ::testing::Values(FormatCase{0, 0}, FormatCase{0, 1}, FormatCase{1, 1},
                                           FormatCase{2, 2}, FormatCase{2, 3}, FormatCase{3, 4},
                                           FormatCase{3, 5}, FormatCase{4, 0}, FormatCase{4, 6},
                                           FormatCase{4, 7}, FormatCase{4, 8}, FormatCase{4, 9},
                                           FormatCase{4, 10}),
                         [](const ::testing::TestParamInfo<FormatCase>& c) {
                           // GoogleTest accepts just letters, digits and underscores here and
                           // wants distinct names, so LAS 1.4 with format 6 becomes v14_format6.
                           return "v1" + std::to_string(c.param.minor) + "_format" +
                                  std::to_string(c.param.format);
                         });

TEST(LasReader, TakesTheSixtyFourBitCountOfLas14) {
  LasFile file;
  file.legacyCount = false;
  const ReadResult read = readBytes(file.bytes());
  ASSERT_TRUE(read.ok) << read.messages;
  EXPECT_EQ(read.table.xs.size(), 3u);
}

// The first list of records goes before the points and the second after them. An empty crs means
// that the reader finds no system, which by itself is no failure; warns tells whether it must say
// so.
struct CrsCase {
  const char* name;
  std::vector<Bytes> vlrs;
  std::vector<Bytes> evlrs;
  const char* crs;
  bool warns;
};

TEST(LasReader, TakesTheCoordinateSystemFromWktOrGeoTiffKeys) {
  // Holds a geographic code (2048), a projected one (3072) and a vertical one (4096) together. The
  // projected code must win, giving EPSG:5514, not EPSG:4326.
  const Bytes projected = geoKeys({{1024, 1}, {2048, 4326}, {3072, 5514}, {4096, 5705}});
  // The order of preference is WKT, then the projected key, then the geographic key. WKT wins even
  // from a record after the points, and a record with ID 2112 counts only under the user name
  // LASF_Projection.
  const std::vector<CrsCase> cases = {
      {"wkt",
       {record("LASF_Projection", 2112, textData("PROJCS[\"a\"]"), false)},
       {},
       "PROJCS[\"a\"]",
       false},
      {"projected key",
       {record("LASF_Projection", 34735, projected, false)},
       {},
       "EPSG:5514",
       false},
      {"geographic key",
       {record("LASF_Projection", 34735, geoKeys({{2048, 4258}}), false)},
       {},
       "EPSG:4258",
       false},
      {"wkt before keys",
       {record("LASF_Projection", 34735, projected, false),
        record("other", 2112, textData("not a crs"), false)},
       {record("LASF_Projection", 2112, textData("GEOGCS[\"b\"]"), true)},
       "GEOGCS[\"b\"]",
       false},
      {"user defined",
       {record("LASF_Projection", 34735, geoKeys({{3072, 32767}}), false)},
       {},
       "",
       true},
      {"none", {record("LASF_Spec", 4, Bytes(192, 0), false)}, {}, "", false},
  };
  for (const CrsCase& c : cases) {
    LasFile file;
    file.vlrs = c.vlrs;
    file.evlrs = c.evlrs;
    const ReadResult read = readBytes(file.bytes());
    ASSERT_TRUE(read.ok) << c.name << ": " << read.messages;
    EXPECT_EQ(read.table.info.crsWkt, c.crs) << c.name;
    // Compared both ways: a missing warning fails the test as much as a needless one.
    EXPECT_EQ(read.messages.find("Varovani") != std::string::npos, c.warns) << c.name;
    EXPECT_EQ(read.table.xs.size(), 3u) << c.name;
  }
}

// The consumer gets the coordinate system before the first point, but a pipe cannot be read ahead
// to the EVLRs and then back. So the first file is refused before a point is delivered. In the
// second the WKT stands before the points, and the EVLR no longer matters.
TEST(LasReader, ReadsAPipeOnceAndRefusesOneWhoseCrsMayFollowThePoints) {
  LasFile file;
  file.evlrs = {record("LASF_Projection", 2112, textData("GEOGCS[\"b\"]"), true)};
  ReadResult read = readThroughPipe(file.bytes());
  EXPECT_FALSE(read.ok);
  EXPECT_NE(read.messages.find("EVLR"), std::string::npos) << read.messages;
  EXPECT_TRUE(read.table.xs.empty());

  file.vlrs = {record("LASF_Projection", 2112, textData("PROJCS[\"a\"]"), false)};
  read = readThroughPipe(file.bytes());
  ASSERT_TRUE(read.ok) << read.messages;
  EXPECT_EQ(read.table.info.crsWkt, "PROJCS[\"a\"]");
  EXPECT_EQ(read.table.xs.size(), 3u);
}

// Changes the bytes of a well-formed file.
struct BadCase {
  const char* name;
  void (*spoil)(Bytes&);
  const char* message;
};

// The cases below count on this layout: a 375-byte header, one VLR of 54 + 12 bytes at 375, points
// from 441, and three records of 30 bytes, 531 bytes in total.
Bytes wellFormed() {
  LasFile file;
  file.vlrs = {record("LASF_Projection", 2112, textData("PROJCS[\"a\"]"), false)};
  return file.bytes();
}

TEST(LasReader, RefusesBrokenFilesWithAMessage) {
  // Each case spoils one thing, and its message is a fragment that must occur in the output.
  // Losing one byte leaves 2 whole records. A count of 4 or of 2^64 - 1 must both report the 3
  // records present, so the check may not rest on count times length, which would overflow for the
  // second.
  const std::vector<BadCase> cases = {
      {"empty", [](Bytes& b) { b.clear(); }, "nezacina podpisem LASF"},
      {"not las", [](Bytes& b) { b[0] = 'X'; }, "nezacina podpisem LASF"},
      {"cut header", [](Bytes& b) { b.resize(300); }, "konci uvnitr hlavicky"},
      {"cut legacy header", [](Bytes& b) { b.resize(100); }, "konci uvnitr hlavicky"},
      {"laz bit", [](Bytes& b) { b[104] |= 0x80; }, "komprimovany LAZ"},
      {"old laz bit", [](Bytes& b) { b[104] |= 0x40; }, "komprimovany LAZ"},
      {"version 2.0", [](Bytes& b) { b[24] = 2; }, "verze LAS 2.4"},
      {"version 1.5", [](Bytes& b) { b[25] = 5; }, "verze LAS 1.5"},
      {"header too short for 1.4", [](Bytes& b) { putU16(b, 94, 300); }, "prilis kratka"},
      {"unknown format", [](Bytes& b) { b[104] = 11; }, "format bodu 11"},
      {"record too short", [](Bytes& b) { putU16(b, 105, 29); }, "kratsi nez 30"},
      {"points inside header", [](Bytes& b) { putU32(b, 96, 200); }, "uvnitr hlavicky"},
      {"zero scale", [](Bytes& b) { putF64(b, 131, 0); }, "meritko nebo posun"},
      {"nan offset", [](Bytes& b) { putF64(b, 163, std::nan("")); }, "meritko nebo posun"},
      {"too many vlrs", [](Bytes& b) { putU32(b, 100, 2); }, "presahuje zacatek bodu"},
      {"vlr too long", [](Bytes& b) { putU16(b, 375 + 20, 500); }, "presahuje zacatek bodu"},
      {"points beyond the file", [](Bytes& b) { putU64(b, 247, 4); }, "obsahuje jen 3"},
      {"huge count", [](Bytes& b) { putU64(b, 247, ~std::uint64_t{0}); }, "obsahuje jen 3"},
      {"point offset beyond the file", [](Bytes& b) { putU32(b, 96, 100000); }, "konci pred"},
      {"cut points", [](Bytes& b) { b.pop_back(); }, "obsahuje jen 2"},
      {"evlr outside",
       [](Bytes& b) {
         // One EVLR is announced at offset 1, inside the header.
         putU64(b, 235, 1);
         putU32(b, 243, 1);
       },
       "EVLR"},
      {"evlr cut",
       [](Bytes& b) {
         // The EVLR is announced at the very end of the file, where none of the 60 bytes of its
         // header are left.
         putU64(b, 235, b.size());
         putU32(b, 243, 1);
       },
       "EVLR"},
      {"laszip record",
       [](Bytes& b) {
         // Turns the VLR into the one that LASzip writes, by user name and ID. The compression
         // bits of the format byte stay clear, so this record alone must give the file away. The
         // 16 bytes copied are 14 letters and two zeros, the full user field.
         std::memcpy(b.data() + 375 + 2, "laszip encoded\0", 16);
         putU16(b, 375 + 18, 22204);
       },
       "komprimovany LAZ"},
  };
  for (const BadCase& c : cases) {
    Bytes bytes = wellFormed();
    c.spoil(bytes);
    const ReadResult read = readBytes(bytes);
    EXPECT_FALSE(read.ok) << c.name;
    EXPECT_NE(read.messages.find(c.message), std::string::npos) << c.name << ": " << read.messages;
    EXPECT_NE(read.messages.find("f.las"), std::string::npos) << c.name;
    // One line break means one message: a refused file must not bring a chain of follow-up errors.
    EXPECT_EQ(std::count(read.messages.begin(), read.messages.end(), '\n'), 1) << c.name;
  }
}

// The lengths go from 0 to 525 of 531 bytes, so the cuts fall in the header, in the VLR and in the
// points; 441 cuts exactly before the first point. With no size known in advance, the shortage can
// show up only while reading.
TEST(LasReader, RefusesAPipeCutShortAtEveryLength) {
  const Bytes whole = wellFormed();
  for (std::size_t size = 0; size < whole.size(); size += 7) {
    const ReadResult read = readThroughPipe(Bytes(whole.begin(), whole.begin() + size));
    EXPECT_FALSE(read.ok) << size;
    EXPECT_NE(read.messages.find("Chyba"), std::string::npos) << size;
  }
}

TEST(LasReader, StopsWhenTheConsumerDoes) {
  class FirstOnly final : public PointConsumer {
   public:
    bool begin(const SourceInfo&) override { return true; }
    // Accepts the first point and refuses the second. The file has three, so seen == 2 proves that
    // the reader delivered nothing after the refusal, and its result must then be false.
    bool point(double, double, std::span<const double>, std::span<const std::string_view>) override {
      return ++seen < 2;
    }
    int seen = 0;
  } consumer;
  const Bytes bytes = wellFormed();
  las::LasSource source(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  EXPECT_FALSE(las::readLasSource(source, "f.las", consumer));
  EXPECT_EQ(consumer.seen, 2);
}

// Reads "-" with standard input replaced by `fd` meanwhile.
ReadResult readStandardInput(int fd) {
  ReadResult result;
  // Keeps the real standard input so that it can be put back after the read; otherwise later tests
  // in the same process would go on with the replaced one.
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(fd, STDIN_FILENO);
  ::testing::internal::CaptureStderr();
  result.ok = readLas("-", result.table);
  result.messages = ::testing::internal::GetCapturedStderr();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  return result;
}

TEST(LasReader, ReadsStandardInputAsAFileOrAsAPipe) {
  LasFile file;
  file.evlrs = {record("LASF_Projection", 2112, textData("GEOGCS[\"b\"]"), true)};
  const Bytes bytes = file.bytes();
  char name[] = "/tmp/orvidan-las-XXXXXX";
  const int regular = ::mkstemp(name);
  ASSERT_GE(regular, 0);
  ::unlink(name);
  // Writing leaves the file offset at the end. It is moved back to 0 afterwards because a
  // duplicated descriptor shares the offset, and the reader would otherwise start at the end of
  // the file.
  ASSERT_EQ(::write(regular, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::lseek(regular, 0, SEEK_SET);
  // A regular file on standard input can be re-positioned: its EVLR is read.
  ReadResult read = readStandardInput(regular);
  ::close(regular);
  ASSERT_TRUE(read.ok) << read.messages;
  EXPECT_EQ(read.table.info.crsWkt, "GEOGCS[\"b\"]");
  EXPECT_EQ(read.table.info.count, 3);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // No second thread is needed here: the 537 bytes fit into the buffer of a Linux pipe. The write
  // end is closed before reading, so the reader meets the end of the data instead of waiting for
  // more.
  ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(ends[1]);
  read = readStandardInput(ends[0]);
  ::close(ends[0]);
  EXPECT_FALSE(read.ok);
  // The message names standard input in words, not as the "-" that was passed.
  EXPECT_NE(read.messages.find("'standardni vstup' ma za body rozsirene zaznamy"),
            std::string::npos)
      << read.messages;
}

TEST(LasReader, ReportsAFileThatCannotBeOpened) {
  PointTable table;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(readLas("/nonexistent/f.las", table));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("nelze otevrit"), std::string::npos);
}

// Three bytes are too few to decide on, and the letters must be capitals.
TEST(LooksLikeLas, WantsTheSignature) {
  EXPECT_TRUE(looksLikeLas(reinterpret_cast<const unsigned char*>("LASF\x01"), 5));
  EXPECT_FALSE(looksLikeLas(reinterpret_cast<const unsigned char*>("LAS"), 3));
  EXPECT_FALSE(looksLikeLas(reinterpret_cast<const unsigned char*>("lasf"), 4));
}

// --- writing ---

PointTable tableOf(const std::vector<double>& xs, const std::vector<double>& ys,
                   const std::vector<double>& zs, const std::string& crs) {
  PointTable table;
  SourceInfo info;
  // Z comes second, so the writer has to find it by name and not by position. An empty zs gives a
  // table without attributes; otherwise zs must be as long as xs.
  if (!zs.empty()) info.attributes = {"intensity", "z"};
  info.crsWkt = crs;
  table.begin(info);
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (zs.empty()) {
      table.point(xs[i], ys[i], {});
    } else {
      const double values[2] = {7, zs[i]};
      table.point(xs[i], ys[i], values);
    }
  }
  return table;
}

struct Written {
  bool ok = false;
  std::int64_t rounded = -1;
  Bytes bytes;
  std::string messages;
};

// Writes into memory with the messages captured. The bytes are kept even when writing fails, so a
// test can check that nothing was written.
Written write(const PointTable& table, int minor, double scale) {
  Written w;
  StringSink sink;
  LasWriteOptions options;
  options.minorVersion = minor;
  options.scale = scale;
  ::testing::internal::CaptureStderr();
  w.ok = writeLas(table, options, sink, w.rounded);
  w.messages = ::testing::internal::GetCapturedStderr();
  w.bytes.assign(sink.text.begin(), sink.text.end());
  return w;
}

TEST(LasWriter, WritesWhatTheReaderGivesBack) {
  const std::vector<double> xs = {654321.125, 654000.5, 655999.875, -0.0};
  const std::vector<double> ys = {5432100.25, 5432000, 5433000.75, 5432500};
  const std::vector<double> zs = {250.5, -3.25, 1000, 0};
  for (const int minor : {2, 4}) {
    const PointTable table = tableOf(xs, ys, zs, "PROJCS[\"S-JTSK\"]");
    const Written w = write(table, minor, 0.001);
    ASSERT_TRUE(w.ok) << w.messages;
    EXPECT_EQ(w.rounded, 0);
    EXPECT_EQ(w.bytes[25], minor);
    EXPECT_EQ(w.bytes[104], minor == 4 ? 6 : 1);
    EXPECT_EQ(las::loadU16(w.bytes.data() + 6), minor == 4 ? 16 : 0);  // WKT bit
    // With format 6 the old 32-bit count stays 0 and the number of points stands in the 64-bit
    // field; LAS 1.2 has just the old one.
    EXPECT_EQ(las::loadU32(w.bytes.data() + 107), minor == 4 ? 0u : 4u);
    // 655999.875 / 0.001 is 655999875 steps, below the signed 32-bit limit of 2147483647. Y
    // reaches about 5433000750 steps, so it needs an offset: the middle of 5432000 and 5433000.75
    // is 5432500.375, taken as the whole number 5432500.
    EXPECT_EQ(las::loadF64(w.bytes.data() + 155), 0);           // X fits without an offset
    EXPECT_EQ(las::loadF64(w.bytes.data() + 163), 5432500);     // the middle of Y, whole
    EXPECT_EQ(las::loadF64(w.bytes.data() + 179), 655999.875);  // max X
    EXPECT_EQ(las::loadF64(w.bytes.data() + 187), -0.0);        // min X
    EXPECT_EQ(las::loadF64(w.bytes.data() + 211), 1000);        // max Z
    EXPECT_EQ(las::loadF64(w.bytes.data() + 219), -3.25);       // min Z
    const ReadResult read = readBytes(w.bytes);
    ASSERT_TRUE(read.ok) << read.messages;
    EXPECT_EQ(read.table.info.crsWkt, "PROJCS[\"S-JTSK\"]");
    EXPECT_EQ(read.table.xs, xs);
    EXPECT_EQ(read.table.ys, ys);
    // The table had z as its second attribute, but the reader gives z first, hence index 0 here.
    EXPECT_EQ(read.table.values[0], zs);
    EXPECT_EQ(read.table.values[2], std::vector<double>(4, 1));  // return 1 of 1
  }
}

// The records of the coordinate system, after the header block, by hand.
Bytes geoKeyRecord(unsigned modelType, unsigned key, unsigned code) {
  Bytes data(24, 0);
  // Four numbers of heading, with 2 as the count of keys, then two entries of four: the model type
  // (key 1024; 1 projected, 2 geographic) and the key with the EPSG code.
  const unsigned numbers[] = {1, 1, 0, 2, 1024, 0, 1, modelType, key, 0, 1, code};
  for (std::size_t i = 0; i < 12; ++i) putU16(data, 2 * i, numbers[i]);
  Bytes r = record("LASF_Projection", 34735, data, false);
  // The description starts at byte 22 of the header. The records are compared byte for byte, so
  // this text and the zeros after it count too.
  std::memcpy(r.data() + 22, "GeoTIFF GeoKeyDirectoryTag", 26);
  return r;
}

Bytes wktRecordOf(const std::string& wkt) {
  Bytes data(wkt.begin(), wkt.end());
  data.push_back(0);
  Bytes r = record("LASF_Projection", 2112, data, false);
  std::memcpy(r.data() + 22, "OGC coordinate system WKT", 25);
  return r;
}

TEST(LasWriter, KeepsTheCoordinateSystemAsEachVersionCan) {
  // The code of the inner geographic system, 4326, comes first in the text. The writer must take
  // the outer one, 32633, which belongs to the whole system.
  const std::string utm = "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",AUTHORITY[\"EPSG\","
                          "\"4326\"]],AUTHORITY[\"EPSG\",\"32633\"]]";
  const std::string compound = "COMPD_CS[\"c\",AUTHORITY[\"EPSG\",\"5555\"]]";
  struct Case {
    const char* name;
    std::string crs;
    int minor;
    unsigned count;        // the number of VLRs
    Bytes records;         // the VLRs written, byte for byte
    std::string readBack;  // the system the reader takes from them
    std::string warning = "";  // after "orvidan-num: Varovani: ", or none
  };
  // LAS 1.2 can hold a code in GeoTIFF keys and a WKT beside it; LAS 1.4 gets the WKT alone. The
  // compound code 5555 is neither projected nor geographic, so it gives no keys. A system that
  // cannot be kept costs a warning, not the file.
  const Case cases[] = {
      {"Projected code in 1.2", "EPSG:32633", 2, 1, geoKeyRecord(1, 3072, 32633), "EPSG:32633"},
      {"Geographic code in 1.2", "EPSG:4326", 2, 1, geoKeyRecord(2, 2048, 4326), "EPSG:4326"},
      {"WKT with a code in 1.2", utm, 2, 2,
       [&] {
         // The keys come before the WKT. The reader still gives back the whole WKT, since it
         // prefers that to the code.
         Bytes both = geoKeyRecord(1, 3072, 32633);
         const Bytes wkt = wktRecordOf(utm);
         both.insert(both.end(), wkt.begin(), wkt.end());
         return both;
       }(),
       utm},
      {"Compound WKT in 1.2", compound, 2, 1, wktRecordOf(compound), compound},
      {"WKT in 1.4", utm, 4, 1, wktRecordOf(utm), utm},
      {"Code in 1.4", "EPSG:32633", 4, 0, {}, "",
       "souradnicovy system 'EPSG:32633' neni WKT, jediny tvar, ktery LAS 1.4 pojme; soubor LAS "
       "se zapisuje bez nej (LAS 1.2 uchova kod EPSG v klicich GeoTIFF)"},
      {"Private code in 1.2", "EPSG:40000", 2, 0, {}, "",
       "souradnicovy system 'EPSG:40000' neni WKT ani kod EPSG systemu projekce nebo zemepisnych "
       "souradnic; soubor LAS se zapisuje bez nej"},
  };
  for (const Case& c : cases) {
    const Written w = write(tableOf({1}, {2}, {}, c.crs), c.minor, 0.001);
    ASSERT_TRUE(w.ok) << c.name << ": " << w.messages;
    EXPECT_EQ(w.messages, c.warning.empty() ? "" : "orvidan-num: Varovani: " + c.warning + "\n")
        << c.name;
    const std::size_t header = c.minor == 4 ? 375 : 227;
    // The points must start right after the last VLR, with no gap.
    EXPECT_EQ(las::loadU32(w.bytes.data() + 96), header + c.records.size()) << c.name;
    EXPECT_EQ(las::loadU32(w.bytes.data() + 100), c.count) << c.name;
    EXPECT_EQ(Bytes(w.bytes.begin() + static_cast<std::ptrdiff_t>(header),
                    w.bytes.begin() + static_cast<std::ptrdiff_t>(header + c.records.size())),
              c.records)
        << c.name;
    const ReadResult read = readBytes(w.bytes);
    ASSERT_TRUE(read.ok) << c.name << ": " << read.messages;
    EXPECT_EQ(read.table.info.crsWkt, c.readBack) << c.name;
  }
}

TEST(LasWriter, CountsThePointsItRounds) {
  // 0.0005 lies between two steps of 0.001; 0.1 is not a whole number of
  // steps in binary, yet 100 steps give it back exactly.
  const PointTable table = tableOf({0.0005, 0.1, 2, 3}, {1, 1, 1.0000001, 1}, {}, "");
  const Written w = write(table, 4, 0.001);
  ASSERT_TRUE(w.ok) << w.messages;
  // Point 1 is rounded in X and point 3 in Y, where 1.0000001 becomes 1; points 2 and 4 come back
  // exactly.
  EXPECT_EQ(w.rounded, 2);
  const ReadResult read = readBytes(w.bytes);
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.table.info.crsWkt, "");
  EXPECT_EQ(read.table.values[0], std::vector<double>(4, 0));  // no Z: 0
  EXPECT_EQ(read.table.xs[1], 0.1);
  // Either neighbour, 0 or 0.001, is half a step away, so the tolerance allows both directions of
  // rounding.
  EXPECT_NEAR(read.table.xs[0], 0.0005, 0.0005);
}

TEST(LasWriter, WritesAnEmptyTable) {
  const Written w = write(tableOf({}, {}, {}, ""), 4, 0.001);
  ASSERT_TRUE(w.ok) << w.messages;
  EXPECT_EQ(w.rounded, 0);
  // Just the 1.4 header: no VLR and no points. The offset to the points then equals the file size,
  // which the reader must accept.
  EXPECT_EQ(w.bytes.size(), 375u);
  const ReadResult read = readBytes(w.bytes);
  ASSERT_TRUE(read.ok) << read.messages;
  EXPECT_TRUE(read.table.xs.empty());
}

TEST(LasWriter, RefusesWhatLasCannotHoldAndWritesNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    PointTable table;
    int minor;
    double scale;
    const char* message;
  };
  // Points are numbered from 1 in the messages, so the NaN at index 1 is point 2. A width of 5e6
  // at scale 0.001 needs 5e9 steps, more than the 2^32 values of a record, so no offset can help;
  // at 0.01 it is 5e8 and fits. A WKT of 70000 characters exceeds the 16-bit length of a VLR.
  const std::vector<Case> cases = {
      {tableOf({1, std::nan("")}, {1, 2}, {}, ""), 4, 0.001, "bod c. 2 ma souradnici X = nan"},
      {tableOf({1, 2}, {1, -inf}, {}, ""), 4, 0.001, "bod c. 2 ma souradnici Y = -inf"},
      {tableOf({1, 2}, {1, 2}, {0, inf}, ""), 2, 0.001, "souradnici Z = inf"},
      {tableOf({0, 5e6}, {0, 0}, {}, ""), 4, 0.001, "nevejde do 32bitoveho"},
      {tableOf({1}, {1}, {}, ""), 3, 0.001, "LAS 1.3"},
      {tableOf({1}, {1}, {}, ""), 4, 0, "meritko"},
      {tableOf({1}, {1}, {}, std::string(70000, 'W')), 4, 0.001, "prilis dlouhy"},
  };
  for (const Case& c : cases) {
    const Written w = write(c.table, c.minor, c.scale);
    EXPECT_FALSE(w.ok) << c.message;
    // The whole table has to be checked before the first byte goes out, even when the bad value
    // stands in the last point.
    EXPECT_TRUE(w.bytes.empty()) << c.message;
    EXPECT_NE(w.messages.find(c.message), std::string::npos) << w.messages;
  }
  // A coarser scale holds the wide field.
  EXPECT_TRUE(write(tableOf({0, 5e6}, {0, 0}, {}, ""), 4, 0.01).ok);
}

TEST(LasWriter, StopsAtAFailingSink) {
  StringSink sink;
  sink.writesLeft = 1;
  std::int64_t rounded = 0;
  // The table itself can be written, so the false result can come only from the sink, whose
  // failure writeLas must pass on.
  EXPECT_FALSE(writeLas(tableOf({1, 2}, {3, 4}, {}, ""), LasWriteOptions(), sink, rounded));
}

}  // namespace
}  // namespace orvidan::num

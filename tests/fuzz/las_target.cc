// Fuzz target: the LAS reader of orvidan-num on any bytes.
//
// The input bytes are a LAS file in memory. Checked on every input:
//   - reading ends, accepting or refusing the file; a refusal passes no point
//     to a consumer that was not begun, and an accepted file gives exactly
//     the number of points its header states, each with one value for every
//     attribute named;
//   - an accepted file that the writer takes (LAS 1.4, the default scale)
//     reads back with as many points and the same coordinate system where it
//     is WKT (LAS 1.4 holds no other), none otherwise, and when the writer
//     rounded no point, every X and Y comes back within the arithmetic noise
//     of doubles;
//   - written as LAS 1.2, a system the reader gave as an EPSG code below
//     GeoTIFF's user-defined 32767 comes back as the same code.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "crs_text.h"
#include "las_format.h"
#include "fuzz_target.h"
#include "las_reader.h"
#include "string_sink.h"

namespace {

using orvidan::fuzz::requireThat;
using orvidan::num::PointTable;
using orvidan::num::SourceInfo;

class CheckingTable final : public orvidan::num::PointConsumer {
 public:
  bool begin(const SourceInfo& info) override {
    requireThat(!begun, "begin comes once");
    begun = true;
    return table.begin(info);
  }
  bool point(double x, double y, std::span<const double> attributes,
             std::span<const std::string_view> texts) override {
    requireThat(begun, "points follow begin");
    requireThat(attributes.size() == table.info.attributes.size(), "one value for every attribute");
    requireThat(texts.empty(), "LAS has no texts");
    return table.point(x, y, attributes);
  }
  bool begun = false;
  PointTable table;
};

using orvidan::num::testing::StringSink;

bool readBytes(const unsigned char* bytes, std::size_t size, CheckingTable& consumer) {
  orvidan::num::las::LasSource source(bytes, static_cast<std::int64_t>(size));
  return orvidan::num::las::readLasSource(source, "fuzz.las", consumer);
}

// Whether `again` holds `before` to within what doubles alone move a value on
// the scale's grid: a few units in the last place of the largest magnitude.
bool sameWithinNoise(const std::vector<double>& before, const std::vector<double>& again) {
  double largest = 0;
  for (const double v : before) largest = std::fmax(largest, std::fabs(v));
  const double unit = std::nextafter(largest, INFINITY) - largest;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!(std::fabs(again[i] - before[i]) <= 8 * unit)) return false;
  }
  return true;
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  CheckingTable read;
  if (!readBytes(data, size, read)) return 0;
  requireThat(read.begun, "an accepted file begins its consumer");
  requireThat(read.table.info.count == static_cast<std::int64_t>(read.table.xs.size()),
              "an accepted file gives the points its header states");

  StringSink sink;
  std::int64_t rounded = 0;
  if (!orvidan::num::writeLas(read.table, orvidan::num::LasWriteOptions(), sink, rounded)) {
    return 0;
  }
  requireThat(rounded >= 0 && rounded <= static_cast<std::int64_t>(read.table.xs.size()),
              "the rounded points are some of the points");
  CheckingTable again;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sink.text.data());
  requireThat(readBytes(bytes, sink.text.size(), again), "a written file reads back");
  requireThat(again.table.xs.size() == read.table.xs.size(), "as many points come back");
  const std::string& crs = read.table.info.crsWkt;
  requireThat(again.table.info.crsWkt == (orvidan::num::isWkt(crs) ? crs : std::string()),
              "the coordinate system comes back where it is WKT");
  if (rounded == 0) {
    requireThat(sameWithinNoise(read.table.xs, again.table.xs) &&
                    sameWithinNoise(read.table.ys, again.table.ys),
                "unrounded points come back");
  }
  const unsigned code = orvidan::num::epsgCodeOf(crs);
  if (code != 0 && code < 32767) {
    orvidan::num::LasWriteOptions legacy;
    legacy.minorVersion = 2;
    StringSink legacySink;
    requireThat(orvidan::num::writeLas(read.table, legacy, legacySink, rounded),
                "what LAS 1.4 takes LAS 1.2 takes");
    CheckingTable legacyAgain;
    const auto* legacyBytes = reinterpret_cast<const unsigned char*>(legacySink.text.data());
    requireThat(readBytes(legacyBytes, legacySink.text.size(), legacyAgain),
                "a written LAS 1.2 file reads back");
    requireThat(legacyAgain.table.info.crsWkt == crs, "LAS 1.2 keeps the EPSG code");
  }
  return 0;
}

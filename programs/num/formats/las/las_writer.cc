// Writing a PointTable as one LAS file: LAS 1.4 with point format 6, or LAS
// 1.2 with point format 1. Every coordinate is checked (finite, within the
// 32-bit records at the scale) before the first byte goes out, so a refused
// table writes nothing. Every refusal is reported here; a failing sink only
// makes writeLas return false, its owner knowing why (OutputFile::writeError).
//
// The offset of an axis is 0 when every value's record fits without one: a
// value then comes back as record * scale, rounded once. Otherwise it is the
// middle of the axis's range, rounded to a whole number (to a whole multiple
// of the scale when the scale is above 1): the records then reach 2^31 steps
// of the scale to either side, record * scale stays below half the range,
// and a whole-number offset adds no rounding of its own.
//
// The attributes: those named as the standard fields, "intensity",
// "return_number", "classification", "gps_time" and the codes and flags of
// kCodeFields (number_of_returns, scan_direction, ... point_source_id) that
// the written format has, go into them; a value is rounded to the nearest
// whole number (half to even) and held to the field's range (intensity
// 0-65535, return number 0-15 in 1.4 and 0-7 in 1.2, without an attribute
// its number of returns the same but at least 1, classification 0-255 in
// 1.4 and 0-31 in 1.2, a flag 0-1, a code its bits' range), NaN giving 0;
// GPS time is written as it is. Every other number attribute but "z"
// (count, chain, mean_...) follows the record as an extra double (data type
// 10) described in the Extra Bytes record ("LASF_Spec" 4), its name cut to
// 32 bytes, NaN its "no data" value. LAS 1.2 gets the same extra bytes and
// record: its readers skip the bytes past the format's fields, as the record
// length tells them. Text attributes are left out.
//
// The coordinate system: LAS 1.4 holds it as the WKT record, so a system that
// is not WKT ("EPSG:n" that no GDAL expanded) is left out with a warning.
// LAS 1.2 holds it as GeoTIFF keys: a system with an EPSG code gets the key
// directory (the model type and ProjectedCSTypeGeoKey or GeographicTypeGeoKey,
// projected or geographic as crsKindOf tells), and a WKT system the WKT record
// besides, which keeps what the code alone would not.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "crs_text.h"
#include "las_format.h"
#include "heap_array.h"
#include "las_header.h"
#include "messages.h"
#include "progress.h"
#include "shown_text.h"

namespace orvidan::num {
namespace {

using namespace las;

constexpr std::int64_t kBlockRecords = 32768;
constexpr unsigned kWrittenPointsFormat14 = 6;
constexpr unsigned kWrittenPointsFormat12 = 1;
constexpr const char* kSystemText = "OTHER";
constexpr const char* kSoftwareText = "orvidan-num";
constexpr const char* kWktDescription = "OGC coordinate system WKT";
constexpr const char* kGeoKeyDescription = "GeoTIFF GeoKeyDirectoryTag";
constexpr unsigned kModelTypeGeoKey = 1024;
constexpr unsigned kModelTypeProjected = 1;
constexpr unsigned kModelTypeGeographic = 2;
constexpr std::size_t kShownCrsCharacters = 80;

constexpr const char* kExtraBytesDescription = "Extra Bytes Record";

// Where the attributes of the table go: the standard fields it has (-1 for
// none), and the attributes written as extra bytes.
struct AttributePlaces {
  int intensity = -1;
  int returnNumber = -1;
  int classification = -1;
  int gpsTime = -1;
  int codes[std::size(kCodeFields)];  // the attribute of each of kCodeFields, or -1
  std::vector<std::size_t> extra;
};

// The number attribute named as code field `c`, or -1.
int codeNamed(const PointTable& table, std::size_t c) {
  const std::vector<std::string>& names = table.info.attributes;
  for (std::size_t a = 0; a < names.size(); ++a) {
    if (names[a] == kCodeFields[c].name && !table.isText(a)) return static_cast<int>(a);
  }
  return -1;
}

// Texts have no place in LAS: their attributes are left out.
AttributePlaces placesOf(const PointTable& table, int format) {
  const std::vector<std::string>& names = table.info.attributes;
  AttributePlaces places;
  for (std::size_t c = 0; c < std::size(kCodeFields); ++c) {
    // A field the written format has no place for travels as extra bytes.
    places.codes[c] = placeIn(kCodeFields[c], format).at >= 0 ? codeNamed(table, c) : -1;
  }
  for (std::size_t a = 0; a < names.size(); ++a) {
    const std::string& name = names[a];
    const int at = static_cast<int>(a);
    if (name == "z" || table.isText(a)) continue;
    if (std::find(std::begin(places.codes), std::end(places.codes), at) !=
        std::end(places.codes)) {
      continue;
    }
    if (name == "intensity") {
      places.intensity = at;
    } else if (name == "return_number") {
      places.returnNumber = at;
    } else if (name == "classification") {
      places.classification = at;
    } else if (name == "gps_time") {
      places.gpsTime = at;
    } else {
      places.extra.push_back(a);
    }
  }
  return places;
}

// `value` rounded to a whole number and held to [least, greatest]; NaN gives 0.
unsigned fieldValue(double value, unsigned least, unsigned greatest) {
  if (std::isnan(value)) return 0;
  const double whole = std::nearbyint(value);
  if (whole <= least) return least;
  if (whole >= greatest) return greatest;
  return static_cast<unsigned>(whole);
}

// One axis of the output: its values (null for a Z the table lacks), the
// offset, and the bounds of the values the file gives back.
struct Axis {
  char name;
  const double* values;
  double scale = 0.001;
  double offset = 0;
  double least = 0;  // the bounds of the values read back
  double greatest = 0;
  double valuesLeast = 0;  // the bounds of the values given
  double valuesGreatest = 0;
};

bool inRecordRange(double record) {
  return record >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
         record <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

double chosenOffset(double least, double greatest, double scale) {
  if (inRecordRange(std::nearbyint(least / scale)) &&
      inRecordRange(std::nearbyint(greatest / scale))) {
    return 0;
  }
  const double middle = least / 2 + greatest / 2;
  const double unit = scale > 1 ? scale : 1;
  return std::round(middle / unit) * unit;
}

// The record of `value` on `axis`, as a double holding a whole number; the
// caller has checked that it lies in the 32-bit range.
double recordOf(double value, const Axis& axis) {
  return std::nearbyint((value - axis.offset) / axis.scale);
}

// Finds the offset of the axis and refuses values that are not finite.
bool chooseOffset(Axis& axis, std::int64_t count) {
  if (axis.values == nullptr || count == 0) return true;
  double least = axis.values[0];
  double greatest = axis.values[0];
  for (std::int64_t i = 0; i < count; ++i) {
    const double value = axis.values[i];
    if (!std::isfinite(value)) {
      reportError("bod c. %lld ma souradnici %c = %g, ktera neni konecne cislo; LAS ji neulozi",
                  static_cast<long long>(i + 1), axis.name, value);
      return false;
    }
    least = std::min(least, value);
    greatest = std::max(greatest, value);
  }
  axis.valuesLeast = least;
  axis.valuesGreatest = greatest;
  axis.offset = chosenOffset(least, greatest, axis.scale);
  return true;
}

// True when every value of the axis, at `scale` and the offset chosen for
// it, has a 32-bit record and comes back as a finite number.
bool holdsAt(const Axis& axis, std::int64_t count, double scale) {
  Axis trial = axis;
  trial.scale = scale;
  trial.offset = chosenOffset(axis.valuesLeast, axis.valuesGreatest, scale);
  if (!std::isfinite(trial.offset)) return false;
  for (std::int64_t i = 0; i < count; ++i) {
    const double record = recordOf(axis.values[i], trial);
    if (!inRecordRange(record) || !std::isfinite(record * scale + trial.offset)) return false;
  }
  return true;
}

// The nearest power of ten to the axis's scale, coarser (`coarser`) or
// finer, at which the axis holds; 0 when none does.
double neededScale(const Axis& axis, std::int64_t count, bool coarser) {
  double scale = std::pow(10.0, std::floor(std::log10(axis.scale)));
  for (int step = 0; step < 650; ++step) {
    scale = coarser ? scale * 10 : scale / 10;
    if (!(scale > 0) || !std::isfinite(scale)) return 0;
    if (holdsAt(axis, count, scale)) return scale;
  }
  return 0;
}

// Reports that the scale cannot hold point `i`'s value, naming the scale
// that would.
void refuseScale(const Axis& axis, std::int64_t count, std::int64_t i, bool coarser,
                 const char* why) {
  const double needed = neededScale(axis, count, coarser);
  char advice[96];
  if (needed > 0) {
    std::snprintf(advice, sizeof advice, "potrebne meritko je %s %g (--scale)",
                  coarser ? "aspon" : "nejvyse", needed);
  } else {
    std::snprintf(advice, sizeof advice, "zadne meritko LAS ji neulozi");
  }
  reportError("bod c. %lld: souradnice %c = %.17g %s pri meritku %g; %s",
              static_cast<long long>(i + 1), axis.name, axis.values[i], why, axis.scale, advice);
}

// The distance in which doubles alone move a value on the scale's grid when
// the file gives it back as record * scale + offset: the scale is a binary
// fraction (0.001 is not one), and the product and the sum each round. Two
// units in the last place of the value and of record * scale bound it (the
// unit below the largest doubles, whose unit above is infinite).
double doubleNoise(double value, double scaled) {
  const auto unit = [](double v) {
    const double magnitude = std::fabs(v);
    const double above = std::nextafter(magnitude, std::numeric_limits<double>::infinity());
    return std::isfinite(above) ? above - magnitude : magnitude - std::nextafter(magnitude, 0.0);
  };
  return 2 * (unit(value) + unit(scaled));
}

// Refuses values beyond the records' range or that would come back as no
// finite number, finds the bounds of the values read back and marks in
// `inexact` the points whose value the scale moves farther than doubles
// alone would (those that lie off the scale's grid), keeping the largest
// such move in `largest`.
bool checkRecords(Axis& axis, std::int64_t count, std::vector<bool>* inexact, double& largest) {
  if (axis.values == nullptr || count == 0) return true;
  axis.least = std::numeric_limits<double>::infinity();
  axis.greatest = -axis.least;
  for (std::int64_t i = 0; i < count; ++i) {
    const double value = axis.values[i];
    const double record = recordOf(value, axis);
    if (!inRecordRange(record)) {
      refuseScale(axis, count, i, true, "se nevejde do 32bitoveho cisla LAS");
      return false;
    }
    const double back = record * axis.scale + axis.offset;
    if (!std::isfinite(back)) {
      refuseScale(axis, count, i, false, "by se vratila jako nekonecno (zaznam * meritko preteka)");
      return false;
    }
    axis.least = std::min(axis.least, back);
    axis.greatest = std::max(axis.greatest, back);
    const double moved = std::fabs(back - value);
    if (inexact != nullptr && moved > doubleNoise(value, record * axis.scale)) {
      (*inexact)[static_cast<std::size_t>(i)] = true;
      largest = std::max(largest, moved);
    }
  }
  return true;
}

void storeText(unsigned char* field, const char* text, std::size_t room) {
  std::memcpy(field, text, std::min(std::strlen(text), room));
}

std::array<unsigned char, kHeaderSize14> headerBlock(const LasWriteOptions& options,
                                                     std::int64_t count, const Axis (&axes)[3],
                                                     std::uint32_t vlrBytes, unsigned vlrCount,
                                                     std::size_t extraBytes) {
  const bool v14 = options.minorVersion == 4;
  const int headerSize = v14 ? kHeaderSize14 : kHeaderSize10;
  std::array<unsigned char, kHeaderSize14> h{};
  std::memcpy(h.data() + kSignature, "LASF", 4);
  storeU16(h.data() + kGlobalEncoding, v14 ? kWktEncodingBit : 0);
  h[kVersionMajor] = 1;
  h[kVersionMinor] = static_cast<unsigned char>(options.minorVersion);
  storeText(h.data() + kSystemIdentifier, kSystemText, kTextFieldSize);
  storeText(h.data() + kGeneratingSoftware, kSoftwareText, kTextFieldSize);
  storeU16(h.data() + kHeaderSize, static_cast<std::uint32_t>(headerSize));
  storeU32(h.data() + kPointOffset, static_cast<std::uint32_t>(headerSize) + vlrBytes);
  storeU32(h.data() + kVlrCount, vlrCount);
  const unsigned format = v14 ? kWrittenPointsFormat14 : kWrittenPointsFormat12;
  h[kPointFormat] = static_cast<unsigned char>(format);
  storeU16(h.data() + kRecordLength,
           static_cast<std::uint32_t>(static_cast<std::size_t>(kRecordSizes[format]) + extraBytes));
  if (!v14) {
    storeU32(h.data() + kLegacyPointCount, static_cast<std::uint32_t>(count));
    storeU32(h.data() + kLegacyPointsByReturn, static_cast<std::uint32_t>(count));
  }
  for (int a = 0; a < 3; ++a) {
    storeF64(h.data() + kScale + 8 * a, axes[a].scale);
    storeF64(h.data() + kOffset + 8 * a, axes[a].offset);
    storeF64(h.data() + kMaxX + 16 * a, axes[a].greatest);
    storeF64(h.data() + kMaxX + 16 * a + 8, axes[a].least);
  }
  if (v14) {
    storeU64(h.data() + kPointCount, static_cast<std::uint64_t>(count));
    storeU64(h.data() + kPointsByReturn, static_cast<std::uint64_t>(count));
  }
  return h;
}

// Appends a record of `user` ("LASF_Projection" unless given) with `size`
// bytes of data, zeroed, and returns where its data begins.
unsigned char* appendRecord(std::vector<unsigned char>& records, unsigned id,
                            const char* description, std::size_t size,
                            const char* user = kProjectionUser) {
  const std::size_t start = records.size();
  records.resize(start + kVlrHeaderSize + size, 0);
  unsigned char* record = records.data() + start;
  storeText(record + kVlrUserId, user, kVlrUserIdSize);
  storeU16(record + kVlrRecordId, id);
  storeU16(record + kVlrLength, static_cast<std::uint32_t>(size));
  storeText(record + kVlrDescription, description, kTextFieldSize);
  return record + kVlrHeaderSize;
}

void appendWktRecord(std::vector<unsigned char>& records, const std::string& wkt) {
  unsigned char* data = appendRecord(records, kWktRecordId, kWktDescription, wkt.size() + 1);
  std::memcpy(data, wkt.data(), wkt.size());
}

// The key directory: version 1.1.0, then the model type and the system's key.
void appendGeoKeyRecord(std::vector<unsigned char>& records, CrsKind kind, unsigned epsg) {
  const bool projected = kind == CrsKind::projected;
  const unsigned numbers[] = {1, 1, 0, 2,
                              kModelTypeGeoKey, 0, 1,
                              projected ? kModelTypeProjected : kModelTypeGeographic,
                              static_cast<unsigned>(projected ? kProjectedCsTypeGeoKey
                                                              : kGeographicTypeGeoKey),
                              0, 1, epsg};
  unsigned char* data =
      appendRecord(records, kGeoKeyRecordId, kGeoKeyDescription, 2 * std::size(numbers));
  for (const unsigned number : numbers) {
    storeU16(data, number);
    data += 2;
  }
}

// The records of the coordinate system `crs` (empty: none) for the version,
// with their count; a system the version cannot hold is left out, with a
// warning.
std::vector<unsigned char> crsRecords(const std::string& crs, bool v14, unsigned& count) {
  std::vector<unsigned char> records;
  count = 0;
  if (crs.empty()) return records;
  const bool wkt = isWkt(crs);
  unsigned epsg = 0;
  const CrsKind kind = crsKindOf(crs, epsg);
  if (!v14 && epsg != 0 && epsg < kUserDefinedGeoKeyValue && kind != CrsKind::other) {
    appendGeoKeyRecord(records, kind, epsg);
    ++count;
  }
  if (wkt) {
    appendWktRecord(records, crs);
    ++count;
  }
  if (count > 0) return records;
  std::string shown;
  appendShown(shown, crs, kShownCrsCharacters);
  if (v14) {
    reportWarning("souradnicovy system '%s' neni WKT, jediny tvar, ktery LAS 1.4 pojme; soubor "
                  "LAS se zapisuje bez nej (LAS 1.2 uchova kod EPSG v klicich GeoTIFF)",
                  shown.c_str());
  } else {
    reportWarning("souradnicovy system '%s' neni WKT ani kod EPSG systemu projekce nebo "
                  "zemepisnych souradnic; soubor LAS se zapisuje bez nej", shown.c_str());
  }
  return records;
}

// The Extra Bytes record: one descriptor a double attribute, NaN its "no
// data" value. Names longer than the field are cut, with one warning.
void appendExtraBytesRecord(std::vector<unsigned char>& records,
                            const std::vector<std::string>& names,
                            const std::vector<std::size_t>& extra) {
  unsigned char* data =
      appendRecord(records, kExtraBytesRecordId, kExtraBytesDescription,
                   kExtraBytesDescriptorSize * extra.size(), kSpecUser);
  std::string cut;
  for (const std::size_t a : extra) {
    const std::string& name = names[a];
    data[kExtraBytesType] = static_cast<unsigned char>(kExtraBytesDouble);
    data[kExtraBytesOptions] = static_cast<unsigned char>(kExtraBytesNoDataBit);
    storeText(data + kExtraBytesName, name.c_str(), kExtraBytesNameSize);
    storeF64(data + kExtraBytesNoData, std::numeric_limits<double>::quiet_NaN());
    if (name.size() > kExtraBytesNameSize) {
      cut.append(cut.empty() ? "" : ", ").append(name);
    }
    data += kExtraBytesDescriptorSize;
  }
  if (!cut.empty()) {
    reportWarning("LAS uchova jmena atributu nejvyse o 32 znacich; zkracena jsou: %s",
                  cut.c_str());
  }
}

bool writeBytes(ByteSink& sink, const unsigned char* bytes, std::size_t size) {
  return sink.write(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

bool writePoints(ByteSink& sink, const Axis (&axes)[3], const PointTable& table,
                 const AttributePlaces& places, bool v14) {
  const auto count = static_cast<std::int64_t>(table.xs.size());
  const int format = v14 ? kWrittenPointsFormat14 : kWrittenPointsFormat12;
  const std::int64_t standardLength = kRecordSizes[format];
  const std::int64_t recordLength =
      standardLength + 8 * static_cast<std::int64_t>(places.extra.size());
  const unsigned lastReturn = v14 ? 15 : 7;
  const int returnsShift = v14 ? 4 : 3;
  const auto valueOf = [&](int attribute, std::int64_t i) {
    return table.values[static_cast<std::size_t>(attribute)][static_cast<std::size_t>(i)];
  };
  HeapArray<unsigned char> block;
  if (!block.allocate(kBlockRecords * recordLength)) {
    reportError("nedostatek pameti pro zapis bodu LAS");
    return false;
  }
  std::memset(block.data(), 0, static_cast<std::size_t>(block.size()));
  Progress& progress = commandProgress();
  for (std::int64_t first = 0; first < count; first += kBlockRecords) {
    const std::int64_t records = std::min(kBlockRecords, count - first);
    progress.updateBlock("zapis", first, count);
    for (std::int64_t i = 0; i < records; ++i) {
      unsigned char* record = block.data() + i * recordLength;
      for (int a = 0; a < 3; ++a) {
        const double value =
            axes[a].values == nullptr ? 0 : recordOf(axes[a].values[first + i], axes[a]);
        storeU32(record + 4 * a, static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
      }
      const std::int64_t point = first + i;
      unsigned returnNumber = 1;
      if (places.returnNumber >= 0) {
        returnNumber = fieldValue(valueOf(places.returnNumber, point), 0, lastReturn);
      }
      record[kPointReturns] = static_cast<unsigned char>(
          returnNumber | std::max(returnNumber, 1u) << returnsShift);
      if (places.intensity >= 0) {
        storeU16(record + kPointIntensity, fieldValue(valueOf(places.intensity, point), 0, 65535));
      }
      if (places.classification >= 0) {
        const unsigned classification =
            fieldValue(valueOf(places.classification, point), 0, v14 ? 255 : 31);
        record[v14 ? kClassification : kLegacyClassification] =
            static_cast<unsigned char>(classification);
      }
      if (places.gpsTime >= 0) {
        storeF64(record + (v14 ? kGpsTime : kLegacyGpsTime), valueOf(places.gpsTime, point));
      }
      for (std::size_t c = 0; c < std::size(kCodeFields); ++c) {
        if (places.codes[c] < 0) continue;
        const BitField& field = placeIn(kCodeFields[c], format);
        storeBits(record, field,
                  fieldValue(valueOf(places.codes[c], point), 0, (1u << field.bits) - 1));
      }
      for (std::size_t e = 0; e < places.extra.size(); ++e) {
        storeF64(record + standardLength + 8 * static_cast<std::int64_t>(e),
                 table.values[places.extra[e]][static_cast<std::size_t>(point)]);
      }
    }
    if (!writeBytes(sink, block.data(), static_cast<std::size_t>(records * recordLength))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool writeLas(const PointTable& table, const LasWriteOptions& options, ByteSink& sink,
              std::int64_t& rounded, double* largest) {
  rounded = 0;
  if (largest != nullptr) *largest = 0;
  if (options.minorVersion != 2 && options.minorVersion != 4) {
    reportError("LAS 1.%d nelze zapsat; jen 1.2 a 1.4", options.minorVersion);
    return false;
  }
  const double zScale = options.zScale > 0 ? options.zScale : options.scale;
  if (!(options.scale > 0) || !std::isfinite(options.scale) || !std::isfinite(zScale)) {
    reportError("meritko LAS %g neni kladne konecne cislo", options.scale);
    return false;
  }
  const auto count = static_cast<std::int64_t>(table.xs.size());
  if (options.minorVersion == 2 && count > std::numeric_limits<std::uint32_t>::max()) {
    reportError("LAS 1.2 pojme nejvyse %u bodu, zapisuje se jich %lld; zvolte LAS 1.4",
                std::numeric_limits<std::uint32_t>::max(), static_cast<long long>(count));
    return false;
  }
  const double* zs = nullptr;
  for (std::size_t a = 0; a < table.info.attributes.size() && zs == nullptr; ++a) {
    if (table.info.attributes[a] == "z" && !table.isText(a)) zs = table.values[a].data();
  }
  Axis axes[3] = {{'X', table.xs.data(), options.scale},
                  {'Y', table.ys.data(), options.scale},
                  {'Z', zs, zScale}};
  std::vector<bool> inexact(static_cast<std::size_t>(count), false);
  for (Axis& axis : axes) {
    if (!chooseOffset(axis, count)) return false;
  }
  double moved = 0;
  for (Axis& axis : axes) {
    if (!checkRecords(axis, count, axis.name == 'Z' ? nullptr : &inexact, moved)) return false;
  }
  const std::string& wkt = table.info.crsWkt;
  if (wkt.size() + 1 > std::numeric_limits<std::uint16_t>::max()) {
    reportError("souradnicovy system (WKT o %zu znacich) je pro zaznam LAS prilis dlouhy",
                wkt.size());
    return false;
  }
  const bool v14 = options.minorVersion == 4;
  const AttributePlaces places =
      placesOf(table, v14 ? kWrittenPointsFormat14 : kWrittenPointsFormat12);
  // A record length and a record's data length are 16-bit.
  const std::size_t mostExtra =
      std::min((65535 - static_cast<std::size_t>(kRecordSizes[kWrittenPointsFormat12])) / 8,
               65535 / kExtraBytesDescriptorSize);
  if (places.extra.size() > mostExtra) {
    reportError("LAS pojme nejvyse %zu dalsich atributu, tabulka jich ma %zu", mostExtra,
                places.extra.size());
    return false;
  }
  unsigned vlrCount = 0;
  std::vector<unsigned char> vlr = crsRecords(wkt, v14, vlrCount);
  if (!places.extra.empty()) {
    appendExtraBytesRecord(vlr, table.info.attributes, places.extra);
    ++vlrCount;
  }
  const auto header = headerBlock(options, count, axes, static_cast<std::uint32_t>(vlr.size()),
                                  vlrCount, 8 * places.extra.size());
  if (!writeBytes(sink, header.data(), v14 ? kHeaderSize14 : kHeaderSize10)) return false;
  if (!vlr.empty() && !writeBytes(sink, vlr.data(), vlr.size())) return false;
  if (!writePoints(sink, axes, table, places, v14)) return false;
  rounded = std::count(inexact.begin(), inexact.end(), true);
  if (largest != nullptr) *largest = moved;
  return true;
}

}  // namespace orvidan::num

// LAS 1.0 - 1.4, uncompressed, as orvidan-num reads and writes it, and as the
// table of formats knows it: named *.las, told by its signature "LASF".
// Every function reports its own failure on standard error and returns false.
#pragma once

#include <cstdint>

#include "byte_sink.h"
#include "format.h"
#include "point_stream.h"

namespace orvidan::num {

extern const Format kLasFormat;

// True when `bytes` (the first bytes of a file, at least 4) start a LAS file.
bool looksLikeLas(const unsigned char* bytes, std::int64_t size);

// Streams every point of the LAS file `path` ("-": standard input) into
// `consumer`, with X, Y = record * scale + offset and the attributes
// z, intensity, return_number, classification, gps_time (where the point
// format has them), then the number fields of the Extra Bytes record by
// their names, and the CRS from the GeoTIFF keys or the WKT record.
bool readLas(const char* path, PointConsumer& consumer);

struct LasWriteOptions {
  int minorVersion = 4;   // 4: LAS 1.4, point format 6; 2: LAS 1.2, point format 1
  double scale = 0.001;   // the scale of X and Y
  double zScale = 0.0;    // the scale of Z; 0: that of X and Y
};

// Writes `table` as one LAS file into `sink`, Z from the attribute "z" where
// the table has one, the standard fields from the attributes of their names
// and every other attribute as an extra double (las_writer.cc tells how).
// `rounded` counts the points whose X or Y the scale could not hold exactly,
// and `largest`, when given, gets the largest of those changes. A scale or
// offset that cannot hold a value (its record beyond 32 bits, or record *
// scale + offset beyond the doubles) is refused, naming the scale that would.
bool writeLas(const PointTable& table, const LasWriteOptions& options, ByteSink& sink,
              std::int64_t& rounded, double* largest = nullptr);

}  // namespace orvidan::num

// The file formats that orvidan-num reads and writes beside its own point
// files and text: LAS (las_header.cc, las_reader.cc and las_writer.cc) and the
// GIS vector formats of GDAL (gis_read.cc and gis_write.cc, loaded by
// gis_loader.cc, or gis_unavailable.cc in a build without GDAL). Every
// function reports its own failure on standard error and returns false.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "byte_sink.h"
#include "point_stream.h"

namespace orvidan::num {

// --- LAS 1.0 - 1.4, uncompressed ---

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
  double scale = 0.001;   // the scale of X, Y and Z
};

// Writes `table` as one LAS file into `sink`, Z from the attribute "z" where
// the table has one, the standard fields from the attributes of their names
// and every other attribute as an extra double (las_writer.cc tells how). `rounded` counts the points whose X or Y the scale could
// not hold exactly.
bool writeLas(const PointTable& table, const LasWriteOptions& options, ByteSink& sink,
              std::int64_t& rounded);

// --- GIS vector formats through GDAL ---

// True when orvidan-num was built with GDAL.
bool haveGis();

// True when the name's extension is one of a GIS format orvidan-num writes
// (.gpkg, .shp, .geojson, .fgb); reading also takes any source GDAL opens.
bool isGisName(const char* path);

// Streams the points (and multipoints, one point each) of the layer `layer`
// (null: the only layer) of the GIS source `path` into `consumer`, numeric
// fields as attributes, Z as "z", and the layer's CRS.
bool readGis(const char* path, const char* layer, PointConsumer& consumer);

// Writes `table` as a point layer into the GIS file `path`, the format chosen
// by the extension; nothing is left behind on failure, and an existing file
// is replaced only when the whole layer has been written.
bool writeGis(const char* path, const PointTable& table);

// As writeGis, the table being the centroids of a trace in record order, and
// with a second layer NAME_chains of LineStrings, one per chain: records
// restarts[c] up to the next restart (field "chain" = c). Only GeoPackage
// holds a second layer; other formats get the points and a warning.
bool writeGisWithChains(const char* path, const PointTable& table,
                        std::span<const std::int64_t> restarts);

// What expandCrs() made of a coordinate system.
enum class CrsExpansion {
  expanded,  // it was "EPSG:n"; `wkt` holds the system as WKT
  kept,      // `wkt` is the text unchanged: WKT already, or a build without GDAL
  unknown,   // GDAL knows no system of that code; `wkt` is the text unchanged
  failed,    // the GIS library could not be loaded (reported); `wkt` is the text
};

// Expands a system stored as "EPSG:n" into WKT (WKT 1, or WKT 2 where the
// system has no WKT 1 form) through GDAL. Only an EPSG code loads the GIS
// library; WKT and a build without GDAL keep the text as it is.
CrsExpansion expandCrs(const std::string& text, std::string& wkt);

}  // namespace orvidan::num

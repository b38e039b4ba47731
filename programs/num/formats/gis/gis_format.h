// The GIS vector formats, through GDAL, as orvidan-num reads and writes them
// and as the table of formats knows them: the names of the formats it writes
// (*.gpkg, *.shp, *.geojson, *.fgb) and GDAL's "CSV:" prefix. In a build with
// GDAL the functions load the GIS library (gis_library.h) on first use; in a
// build without it every use says so. Every function reports its own failure
// on standard error and returns false.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format.h"
#include "point_stream.h"

namespace orvidan::num {

extern const Format kGisFormat;

// The extensions of the GIS formats orvidan-num writes, the further ones of
// sources it reads (GDAL reads many more, named with --format gis or
// --layer), and the prefixes of the names it hands to GDAL.
inline constexpr const char* kGisExtensions[] = {".gpkg", ".shp", ".geojson", ".fgb"};
inline constexpr const char* kGisReadExtensions[] = {".json", ".kml", ".kmz", ".gml",
                                                     ".gpx", ".sqlite", ".tab", ".mif"};
inline constexpr const char* kGisPrefixes[] = {"CSV:"};

// True when `bytes`, the first `size` bytes of a file, start a GeoPackage
// (SQLite), FlatGeobuf or shapefile, or an XML or JSON document (KML, GML,
// GPX, GeoJSON).
bool looksLikeGis(const unsigned char* bytes, std::int64_t size);

// True when orvidan-num was built with GDAL.
bool haveGis();

// The GIS library for a host other than orvidan-num (the Python module),
// tried after $ORVIDAN_NUM_GIS_LIBRARY and before the folders beside the
// program; the text is copied. Call before the first use of a GIS file.
void setGisLibraryPath(const char* path);

// True when the name's extension is one of a GIS format orvidan-num writes
// (.gpkg, .shp, .geojson, .fgb), or it starts with "CSV:"; reading also
// takes any source GDAL opens.
bool isGisName(const char* path);

// Streams the points (and multipoints, one point each) of the layer `layer`
// (null: the only layer) of the GIS source `path` into `consumer`, numeric
// fields as attributes, Z as "z", and the layer's CRS.
bool readGis(const char* path, const char* layer, PointConsumer& consumer);

// Adds to `names` the files beside the GIS file `path` that its format writes
// or that an older file of that name may have left: for a shapefile its
// .shx, .dbf, .prj, .cpg and the indexes .qix, .sbn and .sbx, in the letter
// case of its extension.
void gisCompanions(const char* path, std::vector<std::string>& names);

// Writes `table` as a point layer, and with `restarts` the layer of its
// chains as writeGisWithChains() does, into the GIS file `staged`: the name
// in an OutputFolder (output_folder.h) under which the target `path` is
// made, `path` giving the layer its name and the messages theirs. The format
// is chosen by the extension. Points whose X or Y is NaN or infinite, or
// whose height is infinite, which no GIS format holds as a point, are
// refused.
bool writeGisStaged(const char* path, const char* staged, const PointTable& table,
                    const std::span<const std::int64_t>* restarts);

// Writes `table` as a point layer into the GIS file `path`, the format chosen
// by the extension, through an OutputFolder: nothing is left behind on
// failure, and an existing file is replaced only when the whole layer has
// been written.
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

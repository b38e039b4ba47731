// Coordinate systems on GDAL's side of the GIS library: the text orvidan-num
// stores (WKT 1 or 2, or "EPSG:n") into GDAL's object and back. GDAL reads the
// text without touching files or the network.
#pragma once

#include <ogr_spatialref.h>

#include <string>

namespace orvidan::num {

// The name of GDAL's undefined Cartesian system, which a GeoPackage keeps
// as srs_id -1 for a layer of planar coordinates without a known system.
inline constexpr const char* kUndefinedCartesian = "Undefined Cartesian SRS";

// True for GeoPackage's undefined systems (Cartesian, srs_id -1, and
// geographic, srs_id 0), which stand for no system.
bool isUndefinedSystem(const OGRSpatialReference& crs);

// Sets `crs` from the stored text; false (GDAL's error kept by the caller's
// GdalMessages) when GDAL cannot make a system of it.
bool spatialReferenceOf(const std::string& text, OGRSpatialReference& crs);

// The system as one line of WKT 1, or WKT 2 where it has no WKT 1 form;
// empty when GDAL cannot write it.
std::string wktOf(const OGRSpatialReference& crs);

}  // namespace orvidan::num

// Which names orvidan-num hands to the GIS formats, in every build: the
// extensions of the formats it writes, and GDAL's "CSV:" prefix, which asks
// for GDAL's reading of a CSV file (a plain .csv stays orvidan-num's text).
#include <cstring>
#include <strings.h>

#include "formats.h"

namespace orvidan::num {

bool isGisName(const char* path) {
  if (std::strncmp(path, "CSV:", 4) == 0) return true;
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || std::strchr(dot, '/') != nullptr) return false;
  for (const char* extension : {".gpkg", ".shp", ".geojson", ".fgb"}) {
    if (::strcasecmp(dot, extension) == 0) return true;
  }
  return false;
}

}  // namespace orvidan::num

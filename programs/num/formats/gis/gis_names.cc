// Which names orvidan-num hands to the GIS formats, in every build: the
// extensions of the formats it writes, and GDAL's "CSV:" prefix, which asks
// for GDAL's reading of a CSV file (a plain .csv stays orvidan-num's text).
#include <strings.h>

#include <cstring>

#include "gis_format.h"

namespace orvidan::num {

bool isGisName(const char* path) {
  for (const char* prefix : kGisPrefixes) {
    if (std::strncmp(path, prefix, std::strlen(prefix)) == 0) return true;
  }
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || std::strchr(dot, '/') != nullptr) return false;
  for (const char* extension : kGisExtensions) {
    if (::strcasecmp(dot, extension) == 0) return true;
  }
  return false;
}

}  // namespace orvidan::num

// The GIS formats in a build without GDAL: every use says so.
#include <cstring>
#include <strings.h>

#include "formats.h"
#include "messages.h"

namespace orvidan::num {

bool haveGis() { return false; }

bool isGisName(const char* path) {
  // The text from the last dot on must equal an extension in full, letter case aside: "A.SHP"
  // matches, while "a.shp.zip" and "d.shp/a" do not.
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return false;
  for (const char* extension : {".gpkg", ".shp", ".geojson", ".fgb"}) {
    if (::strcasecmp(dot, extension) == 0) return true;
  }
  return false;
}

// The consumer stays unnamed because it gets no call: the caller sees false with no point
// delivered.
bool readGis(const char* path, const char*, PointConsumer&) {
  reportError("soubor '%s': tato sestava orvidan-num nema podporu GDAL pro formaty GIS", path);
  return false;
}

bool writeGis(const char* path, const PointTable&) {
  reportError("soubor '%s': tato sestava orvidan-num nema podporu GDAL pro formaty GIS", path);
  return false;
}

}  // namespace orvidan::num

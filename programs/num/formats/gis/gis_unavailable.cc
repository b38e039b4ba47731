// The GIS formats in a build without GDAL: every use says so.
#include "gis_format.h"
#include "messages.h"

namespace orvidan::num {

bool haveGis() { return false; }

void setGisLibraryPath(const char*) {}

bool readGis(const char* path, const char*, PointConsumer&) {
  reportError("soubor '%s': tato sestava orvidan-num nema podporu GDAL pro formaty GIS", path);
  return false;
}

// available() in gis_format.cc calls this with an empty table just for the message and the false,
// so it must report whatever the table holds.
bool writeGis(const char* path, const PointTable&) {
  reportError("soubor '%s': tato sestava orvidan-num nema podporu GDAL pro formaty GIS", path);
  return false;
}

bool writeGisWithChains(const char* path, const PointTable& table,
                        std::span<const std::int64_t>) {
  return writeGis(path, table);
}

// The message names the target `path`; the staged name is ignored and no file is made.
bool writeGisStaged(const char* path, const char*, const PointTable& table,
                    const std::span<const std::int64_t>*) {
  return writeGis(path, table);
}

// Even "EPSG:4326" comes back unchanged as kept and without a message, so `wkt` may still hold a
// bare code.
CrsExpansion expandCrs(const std::string& text, std::string& wkt) {
  wkt = text;
  return CrsExpansion::kept;
}

}  // namespace orvidan::num

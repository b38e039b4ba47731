// The entry points of the GIS library (see gis_library.h).
#include "gis_format.h"
#include "gis_library.h"

// C linkage keeps the symbol's name unmangled, and the default visibility exports it even from a
// library built with hidden symbols. `consumer` is dereferenced, so it must not be null.
extern "C" __attribute__((visibility("default"))) bool orvidan_num_read_gis(
    const char* path, const char* layer, orvidan::num::PointConsumer* consumer) {
  return orvidan::num::readGis(path, layer, *consumer);
}

extern "C" __attribute__((visibility("default"))) bool orvidan_num_write_gis(
    const char* path, const char* staged, const orvidan::num::PointTable* table) {
  return orvidan::num::writeGisStaged(path, staged, *table, nullptr);
}

extern "C" __attribute__((visibility("default"))) bool orvidan_num_write_gis_chains(
    const char* path, const char* staged, const orvidan::num::PointTable* table,
    const std::int64_t* restarts, std::int64_t chains) {
  // The span only views the caller's array of `chains` entries, which must stay alive during the
  // call; a negative count would turn into a huge size.
  const std::span<const std::int64_t> kept(restarts, static_cast<std::size_t>(chains));
  return orvidan::num::writeGisStaged(path, staged, *table, &kept);
}

// `wkt` holds a copy of `text` when the system cannot be expanded.
extern "C" __attribute__((visibility("default"))) int orvidan_num_expand_crs(
    const std::string* text, std::string* wkt) {
  return static_cast<int>(orvidan::num::expandCrs(*text, *wkt));
}

extern "C" __attribute__((visibility("default"))) void orvidan_num_route_messages(
    orvidan::num::MessageRoute route) {
  orvidan::num::routeMessages(route);
}

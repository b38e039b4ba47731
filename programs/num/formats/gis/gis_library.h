// The GIS library: orvidan-num's GIS formats built with GDAL as a library of
// their own (orvidan-num-gis.so), which gis_loader.cc maps on the first use
// of a GIS file, so that the other commands do not load GDAL and the hundred
// libraries it needs. The library's entry points are these C functions; they
// behave as readGis(), writeGisStaged() without and with chains, and
// expandCrs() of gis_format.h, whose objects they take; the expansion's
// result is a CrsExpansion as an int. The library writes only the staged
// file it is given: the program puts it in place. The loader hands the
// library its own message delivery first (routeMessages of messages.h), so
// that the library's lines go where the program's go.
#pragma once

#include <cstdint>
#include <string>

#include "messages.h"
#include "point_stream.h"

namespace orvidan::num {

using ReadGisEntry = bool (*)(const char* path, const char* layer, PointConsumer* consumer);
using WriteGisEntry = bool (*)(const char* path, const char* staged, const PointTable* table);
using WriteGisChainsEntry = bool (*)(const char* path, const char* staged,
                                     const PointTable* table, const std::int64_t* restarts,
                                     std::int64_t chains);

using ExpandCrsEntry = int (*)(const std::string* text, std::string* wkt);
using RouteMessagesEntry = void (*)(MessageRoute route);

inline constexpr char kReadGisEntry[] = "orvidan_num_read_gis";
inline constexpr char kWriteGisEntry[] = "orvidan_num_write_gis";
inline constexpr char kWriteGisChainsEntry[] = "orvidan_num_write_gis_chains";
inline constexpr char kExpandCrsEntry[] = "orvidan_num_expand_crs";
inline constexpr char kRouteMessagesEntry[] = "orvidan_num_route_messages";

// The library's file name, and the environment variable that, when set,
// names the file to load instead of the one installed with orvidan-num.
inline constexpr char kGisLibraryName[] = "orvidan-num-gis.so";
inline constexpr char kGisLibraryVariable[] = "ORVIDAN_NUM_GIS_LIBRARY";

}  // namespace orvidan::num

// The LAS reader on any LasSource, for readLas (las_format.h), which opens the
// file, and for the tests and the fuzz target, which hand it bytes in memory
// or a pipe.
#pragma once

#include "las_source.h"
#include "point_stream.h"

namespace orvidan::num::las {

// Streams every point of the LAS file in `source` into `consumer`, as
// readLas does; `shown` is the file's name in messages. SourceInfo::count is
// the header's count when the source's size confirms it, -1 on a pipe.
bool readLasSource(LasSource& source, const char* shown, PointConsumer& consumer);

}  // namespace orvidan::num::las

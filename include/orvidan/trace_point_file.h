// orvidan::tracePointFile: the tracing sweep of a point file that the caller
// has opened, read straight into the tracer's index: the file is never held
// as a field. The point file is the orvidan program's input: 16-byte records
// of a little-endian double X and Y, no header.
//
// The call reads the records with pread (the descriptor's file offset is left
// alone) several times while it builds the index, each thread of the build
// its own share of the file, and no more once the sink's begin() is called:
// begin() may close the file or create another over it. The call never holds
// the field's 16 bytes a point: it holds the index and its flags, 25 bytes a
// point, the index's rows, the scratch of the build (within 40 bytes a point
// with the index while it builds) and of the gathers, and 8 a point for
// labels when asked. The sweep on four threads or more adds each strip's
// list of its points, packed to about a byte a point, the logs of its
// chains, about two bytes a point at most, and a bit a point for the replay.
// Each thread of the build reads into a buffer of 256 KiB. See
// orvidan/trace.h for the rest.
#pragma once

#include <cstdint>

#include "orvidan/trace.h"

namespace orvidan {

// Traces the first `points` records of the file open for reading on `fd`,
// which must be one that pread reads at any offset (a regular file), as
// trace() traces the same records loaded into a field: the same centroids,
// sink calls and summary. Status::cannotRead, with nothing traced and the
// sink never called, when a read fails, when the file ends before the last
// record (it shrank), or when the records change while the index is built
// from them (another process writing the file); otherwise the statuses of
// trace(). Records past `points` and bytes of a partial record are ignored.
// REQUIRES: points is not negative.
TraceSummary tracePointFile(int fd, std::int64_t points, const TraceOptions& options,
                            CentroidSink& sink);

}  // namespace orvidan

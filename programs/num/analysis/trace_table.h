// Tracing a table of points with the library, the way orvidan traces a point
// file, and carrying what the program cannot: for each centroid the number of
// points it absorbed, its chain and the mean of every attribute of those
// points, and the points left untraced with their attributes. A source in
// files (trace_source.h) is traced the same way, straight from its records.
//
// The centroids' X and Y are the library's, bit for bit the records orvidan
// writes for the same points and request. A mean is the sum, in long double
// and in file order, of the attribute over the absorbed points that have a
// value (NaN is no value), divided by their number in long double and then
// rounded to double; NaN when none has one.
//
// The caller owns the source table, which must stay alive and unchanged
// during traceTable (but for consumeCoordinates); the result owns its own
// tables.
#pragma once

#include <cstdint>
#include <vector>

#include "orvidan/trace.h"
#include "point_stream.h"
#include "progress.h"
#include "trace_request.h"
#include "trace_source.h"

namespace orvidan::num {

struct TracedTable {
  orvidan::TraceSummary summary;  // with labels and restarts when asked
  // The centroids in record order; attributes "count", "chain", then the
  // mean of each attribute of the source, under its name (a source's own
  // "count" and "chain" as "mean_count" and "mean_chain"). The coordinate
  // system is the source's.
  PointTable centroids;
};

// What traceTable keeps beside the centroids' X and Y.
struct TraceKeeping {
  bool attributes = false;  // count, chain and the means
  bool labels = false;      // summary.labels (needed for untracedPoints)
  bool restarts = false;    // summary.restarts
  // Moves the source's X and Y into the library's index, which then holds the
  // field in 40 bytes a point instead of 56 beside the table's own 16; the
  // table's xs and ys are left empty (untracedPoints cannot follow).
  bool consumeCoordinates = false;
};

// Traces `source` with rd, cyd and whole-field of `request`. Returns false
// after reporting a setting the library refuses or a lack of memory.
bool traceTable(PointTable& source, const TraceRequest& request, const TraceKeeping& keep,
                Progress& progress, TracedTable& result);

// Traces `source` as traceTable traces a table (consumeCoordinates aside),
// the index built straight from its records with tracePointFile, on disk
// when it does not fit in memory, and the centroids kept in a temporary file
// meanwhile: the trace holds the index's 26.6 bytes a point, and 8 more for
// the labels when the source has attributes or the untraced points are
// asked. The means come from the attributes' files afterwards. Returns false
// after reporting, a source that changed under the trace included.
bool traceSource(TraceSource& source, const TraceRequest& request, const TraceKeeping& keep,
                 Progress& progress, TracedTable& result);

// The points of `source` whose label is -1, in file order, with all their
// attributes and the source's coordinate system.
PointTable untracedPoints(const PointTable& source, const std::vector<std::int64_t>& labels);

// The same of a source in files, into `untraced`; false after reporting.
bool untracedPoints(const TraceSource& source, const std::vector<std::int64_t>& labels,
                    PointTable& untraced);

}  // namespace orvidan::num

// Tracing a table of points with the library, the way orvidan traces a point
// file, and carrying what the program cannot: for each centroid the number of
// points it absorbed, its chain and every attribute of those points, and the
// points left untraced with their attributes. A source in files
// (trace_source.h) is traced the same way, straight from its records.
//
// The centroids' X and Y are the library's, bit for bit the records orvidan
// writes for the same points and request. An attribute is carried by its
// kind (point_stream.h): a measure as the mean, the sum, in long double and
// in file order, of the attribute over the absorbed points that have a value
// (NaN is no value), divided by their number in long double and then
// rounded to double; a code as the value most of those points share, ties
// to the smallest; NaN when none has one; a text likewise, ties to the
// smallest in the order of its bytes, none when none has one. An untyped
// column (a text's) is a code when every value it holds is a whole number.
//
// The caller owns the source table, which must stay alive and unchanged
// during traceTable (but for consumeCoordinates); the result owns its own
// tables.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "orvidan/trace.h"
#include "point_stream.h"
#include "progress.h"
#include "trace_request.h"
#include "trace_source.h"

namespace orvidan::num {

struct TracedTable {
  orvidan::TraceSummary summary;  // with labels and restarts when asked
  // The centroids in record order; attributes "count", "chain" (codes), then
  // what each carries of each attribute of the source, under its name (a
  // source's own "count" and "chain" as "mean_count" and "mean_chain"), of
  // the kind it was carried as. The coordinate system is the source's.
  PointTable centroids;
  // The first point (from 0) with a NaN or infinite coordinate when such
  // points stopped the sweep short of the field's greatest finite X (the
  // sweep then never came within rd of it); -1 otherwise.
  std::int64_t stoppedAt = -1;
  std::int64_t nonFinitePoints = 0;  // points with a NaN or infinite coordinate
  // When a gather averages fewer than kThinGather points, or the sweep made
  // fewer than kFewCentroids centroids from more than kManyPoints points (rd
  // likely in other units than the field's): the median nearest-neighbour
  // distance (sampled, nearest_neighbour.h) of the field, or of the centroids
  // when the field's coordinates were consumed (`spacingOfCentroids`); -1
  // when not measured. `geographic`: the system's coordinates are degrees.
  bool unitsSuspect = false;
  double spacing = -1;
  bool spacingOfCentroids = false;
  bool geographic = false;
};

inline constexpr double kThinGather = 1.2;
inline constexpr std::int64_t kFewCentroids = 10;
inline constexpr std::int64_t kManyPoints = 1000;
inline constexpr std::int64_t kKeptCoordinates = std::int64_t{1} << 20;

// The first point of the field with a NaN or infinite coordinate (-1 for
// none), how many there are, and the greatest finite X.
struct NonFinitePoints {
  std::int64_t first = -1;
  std::int64_t count = 0;
  double greatestFiniteX = -std::numeric_limits<double>::infinity();
};
NonFinitePoints findNonFinite(std::span<const double> xs, std::span<const double> ys);

// What traceTable keeps beside the centroids' X and Y.
struct TraceKeeping {
  bool attributes = false;  // count, chain and the means
  bool labels = false;      // summary.labels (needed for untracedPoints)
  bool restarts = false;    // summary.restarts
  // Moves the source's X and Y into the library's index, which then holds the
  // field in 40 bytes a point instead of 56 beside the table's own 16; the
  // table's xs and ys are left empty (untracedPoints cannot follow). Fields
  // of up to kKeptCoordinates points keep theirs, for the units check.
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
// asked. What the centroids carry comes from the attributes' files
// afterwards. Returns false after reporting, a source that changed under the
// trace included.
bool traceSource(TraceSource& source, const TraceRequest& request, const TraceKeeping& keep,
                 Progress& progress, TracedTable& result);

// The points of `source` whose label is -1, in file order, with all their
// attributes and the source's coordinate system.
PointTable untracedPoints(const PointTable& source, const std::vector<std::int64_t>& labels);

// The same of a source in files, into `untraced`; false after reporting.
bool untracedPoints(const TraceSource& source, const std::vector<std::int64_t>& labels,
                    PointTable& untraced);

}  // namespace orvidan::num

// orvidan::trace: the tracing sweep of a planar point field, as a library.
//
// Starting at the point of least X, the sweep gathers every active point
// inside the tracing ellipse sqrt(dx^2 + (cyd * dy)^2) <= rd around its
// position, replaces them by their centroid, moves to it and gathers again;
// an empty gather counts an islet and restarts at the leftmost active point.
// It ends once the position has come within rd of the rightmost X, when no
// point is left active, or when a restart cannot gather even its own point
// (an infinite or NaN coordinate). The arithmetic is double-extended
// (long double, 64-bit significand) wherever the program's is, so the
// centroids are bit for bit the records that the orvidan program writes for
// the same field and settings, in the same order, and the summary holds the
// figures it prints.
//
// Nothing here prints, throws or keeps global state: every outcome is a
// Status in the summary. Calls on distinct fields may run at once on distinct
// threads; the sink is called on the calling thread only. A call may start
// threads of its own (TraceOptions::threads) and joins them before it returns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "orvidan/point_field.h"
#include "orvidan/status.h"

namespace orvidan {

// Where the tracer keeps its index of the field.
enum class IndexPlace {
  // In memory when it fits in what the process may still use, on disk when
  // only that fits; Status::noMemory, before the index is allocated, when
  // neither does.
  automatic,
  memory,  // in memory, as large as it is
  disk,    // on disk, however small the field
};

struct TraceOptions {
  double rd = 0.02;       // tracing radius: finite and not negative
  double cyd = 0.2;       // Y-axis transformation coefficient: finite and not negative
  bool labels = false;    // fill TraceSummary::labels
  bool restarts = false;  // fill TraceSummary::restarts
  // The whole-field sweep, an extension the orvidan program never uses: where
  // the sweep would end on reaching the rightmost X (or at a restart that
  // gathers nothing) it goes on, restarting at the leftmost active point,
  // until no point is left that can be gathered. Points with a coordinate
  // that is not finite are then left untraced. Up to where the program's
  // sweep ends the centroids are exactly its records; the end is then
  // noActivePoint (or stopped), and intervalLeft is never set.
  bool wholeField = false;
  // Threads that build the index and sweep, the calling one among them; 0
  // (or less) takes one for every CPU of the calling thread's affinity mask,
  // and a count above that number of CPUs is cut to it.
  // Fields too small to gain from more are built on one. With four threads
  // or more the sweep runs in parallel where the field suits it (finite
  // coordinates, cyd above 0, no whole-field sweep, a field tall and dense
  // enough for it), the calling thread replaying the others' work
  // in the sweep's order. The sink stays on the calling thread, and the
  // result is the same at every count.
  int threads = 1;
  // Where the index lives; the result is the same wherever it is. Automatic
  // asks the system what the process may still use (MemAvailable, its memory
  // cgroups, RLIMIT_AS and RLIMIT_DATA) before it allocates anything. On
  // disk the index is a temporary file that no folder names (O_TMPFILE), so
  // that nothing is left behind however the call or the process ends; it
  // goes into $TMPDIR, else /tmp, else indexFolder, the first that takes
  // it on a disk (tmpfs is passed over), and is built in slabs that fit in
  // memory, then read through a mapping whose resident part is kept within
  // bounds. A full disk ends the call with Status::noMemory. Fields below a
  // million points or so are kept in memory unasked.
  IndexPlace index = IndexPlace::automatic;
  // The last folder the on-disk index may go into (the orvidan program
  // gives its output's); null for none.
  const char* indexFolder = nullptr;
};

// Why a sweep ended.
enum class SweepEnd {
  notRun,           // bad settings, no point, or no memory: nothing was traced
  passedRightmost,  // the position came within rd of the rightmost X
  noActivePoint,    // every point was absorbed before that
  ungatherable,     // a restart gathered nothing: an infinite or NaN coordinate
  stopped,          // the sink refused a centroid, or refused to begin
};

// The field as the sweep is about to start on it.
struct TraceStart {
  std::int64_t points = 0;
  double minX = 0.0;  // X of the leftmost point (the first extent search)
  double maxX = 0.0;  // X of the rightmost point
};

// One centroid as it is made.
struct Centroid {
  double x = 0.0;
  double y = 0.0;
  std::int64_t record = 0;         // its number, from 0, in the order made
  std::int64_t absorbed = 0;       // points this gather absorbed (at least 1)
  std::int64_t chain = 0;          // its chain, from 0: every restart begins a new one
  std::int64_t absorbedSoFar = 0;  // points absorbed by this and all earlier gathers
  std::int64_t isletsSoFar = 0;    // empty gathers before this centroid
};

// Receives what the sweep produces, as it is produced.
class CentroidSink {
 public:
  virtual ~CentroidSink() = default;
  // Called once, after the index is built and before the first gather.
  // Returning false ends the trace with SweepEnd::stopped and no centroid.
  virtual bool begin(const TraceStart& /*start*/) { return true; }
  // Called for every centroid in record order. Returning false ends the
  // trace with SweepEnd::stopped; records then counts only the centroids
  // before this one, while its points stay absorbed.
  virtual bool centroid(const Centroid& centroid) = 0;
};

// A sink that keeps every centroid in memory.
class CentroidList final : public CentroidSink {
 public:
  bool centroid(const Centroid& c) override;
  std::vector<double> xs;
  std::vector<double> ys;
};

struct TraceSummary {
  Status status = Status::ok;  // anything else: nothing was traced (end is notRun)
  SweepEnd end = SweepEnd::notRun;
  std::int64_t points = 0;
  double minX = 0.0;  // the X-limits of the field, when points > 0
  double maxX = 0.0;
  std::int64_t records = 0;   // centroids made (and passed to the sink)
  std::int64_t untraced = 0;  // points left active
  std::int64_t islets = 0;    // empty gathers
  std::int64_t chains = 0;    // restarts that began a chain of centroids
  // The sweep ended with no point left to restart at, or at a point that
  // gathers nothing, while the rightmost X still lay beyond posX + rd:
  // the interval [intervalFrom, intervalTo] was never reached.
  bool intervalLeft = false;
  double intervalFrom = 0.0;  // posX + rd, rounded to double
  double intervalTo = 0.0;    // the rightmost X
  // With TraceOptions::labels: for every input point, the record number of
  // the centroid that absorbed it, or -1 when it stayed untraced (so the
  // labels of -1 number `untraced`). When the sink refused a centroid, its
  // points, absorbed all the same, bear its number, which is `records`.
  std::vector<std::int64_t> labels;
  // With TraceOptions::restarts: the record number of the first centroid of
  // every chain, in order (so 0 first, when anything was traced).
  std::vector<std::int64_t> restarts;
};

// Traces the field of xs[i], ys[i]. The arrays are read only and must stay
// alive and unchanged during the call: this is what the span path costs. The
// tracer copies them into its own index of 24 bytes a point, and adds 1 for
// the flags and up to 8 of scratch during the sweep, up to 16 while building
// (plus 8 for labels), so the call holds at most 53 bytes a point with the
// caller's 16.
// Status::lengthMismatch when the spans differ in length, badRadius or
// badCoefficient for settings the sweep refuses (tested in that order),
// tooManyPoints, or noMemory when the index cannot be had; an empty field
// traces to nothing with Status::ok, without calling the sink.
TraceSummary trace(std::span<const double> xs, std::span<const double> ys,
                   const TraceOptions& options, CentroidSink& sink);

// As above, taking the field's memory: the field is released as soon as its
// coordinates are in the index and is left empty on every outcome, so the
// call peaks at 40 bytes a point (the field's 16 included; plus 8 for labels)
// and holds 33 during the sweep.
TraceSummary trace(PointField&& field, const TraceOptions& options, CentroidSink& sink);

}  // namespace orvidan

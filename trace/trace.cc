// orvidan::trace and orvidan::tracePointFile over the indexed tracer and the
// sweep's rules.
#include "orvidan/trace.h"
#include "orvidan/trace_point_file.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "disk_index_build.h"
#include "index_plan.h"
#include "indexed_tracer.h"
#include "point_source.h"
#include "strip_sweep.h"
#include "sweep.h"
#include "worker_threads.h"

namespace orvidan {
namespace {

bool refusedSetting(double value) { return !(value >= 0.0) || !std::isfinite(value); }

// Below this many points a build on several threads costs more in starting
// and waking them than it gains.
constexpr std::int64_t kParallelFromPoints = std::int64_t{1} << 16;

// The threads asked for, never more than the CPUs of the affinity mask:
// more never helps, and a count taken as given could start thousands.
int buildThreads(const TraceOptions& options, std::int64_t points) {
  if (points < kParallelFromPoints) return 1;
  const int cpus = affinityCpuCount();
  return options.threads > 0 ? std::min(options.threads, cpus) : cpus;
}

// Hands the sweep's findings to the caller's sink as Centroids, and keeps the
// labels and restarts that the options ask for.
class SinkAdapter final : public SweepObserver {
 public:
  SinkAdapter(const IndexedTracer& tracer, std::int64_t points, bool keepRestarts,
              CentroidSink& sink, TraceSummary& summary)
      : tracer_(tracer),
        points_(points),
        keepRestarts_(keepRestarts),
        sink_(sink),
        summary_(summary) {}

  bool limits(double minX, double maxX) override {
    summary_.minX = minX;
    summary_.maxX = maxX;
    // An index on disk is read ahead of the sweep, which starts at minX.
    tracer_.prefetchFrom(minX, true);
    return sink_.begin(TraceStart{points_, minX, maxX});
  }

  bool record(double x, double y, std::int64_t gathered, const SweepProgress& progress) override {
    const std::int64_t record = summary_.records;
    // A chain begins at the leftmost active point, beyond which the sweep
    // never comes back: an index on disk is read ahead from there.
    if (progress.chainBegins && ++chainsSincePrefetch_ == kPrefetchEvery) {
      tracer_.prefetchFrom(x, false);
      chainsSincePrefetch_ = 0;
    }
    // The points of a centroid the sink refuses stay absorbed, so they bear
    // its number too: a label is -1 exactly for the points left untraced.
    if (!summary_.labels.empty()) {
      for (std::int64_t k = 0; k < gathered; ++k) {
        summary_.labels[gathered_->fileIndex(k)] = record;
      }
    }
    const Centroid centroid{
        x, y, record, gathered, progress.chain, progress.absorbed, progress.islets};
    if (!sink_.centroid(centroid)) return false;
    ++summary_.records;
    if (progress.chainBegins) {
      ++summary_.chains;
      if (keepRestarts_) summary_.restarts.push_back(record);
    }
    return true;
  }

  void gatheredFrom(const GatheredPoints& gathered) override { gathered_ = &gathered; }

 private:
  // Chains between two requests to read an index on disk ahead.
  static constexpr std::int64_t kPrefetchEvery = 256;

  const IndexedTracer& tracer_;
  std::int64_t chainsSincePrefetch_ = 0;
  const GatheredPoints* gathered_ = nullptr;
  std::int64_t points_;
  bool keepRestarts_;
  CentroidSink& sink_;
  TraceSummary& summary_;
};

// The settings' checks, shared by both entry points.
Status checkSettings(const TraceOptions& options) {
  if (refusedSetting(options.rd)) return Status::badRadius;
  if (refusedSetting(options.cyd)) return Status::badCoefficient;
  return Status::ok;
}

// Builds the index of the source's points and sweeps it.
TraceSummary traceChecked(PointSource& source, const TraceOptions& options, CentroidSink& sink) {
  TraceSummary summary;
  summary.points = source.size();
  if (summary.points == 0) return summary;
  try {
    const int threads = buildThreads(options, summary.points);
    const IndexPlan plan = planIndex(summary.points, options, threads);
    if (plan.kind == IndexPlan::Kind::none) {
      summary.status = Status::noMemory;
      return summary;
    }
    if (options.labels) summary.labels.assign(static_cast<std::size_t>(summary.points), -1);
    IndexedTracer tracer;
    WorkerTeam team(threads);
    summary.status = plan.kind == IndexPlan::Kind::disk
                         ? buildOnDisk(tracer, source, options.rd, options.cyd, team, plan.disk)
                         : tracer.build(source, options.rd, options.cyd, &team);
    if (summary.status != Status::ok) {
      summary.labels.clear();
      return summary;
    }
    SinkAdapter adapter(tracer, summary.points, options.restarts, sink, summary);
    SweepOutcome outcome;
    const bool inStrips = !options.wholeField && summary.points >= kParallelFromPoints &&
                          sweepInStrips(tracer, adapter, team, outcome);
    if (!inStrips) {
      const GatheredBy<IndexedTracer> gathered(tracer);
      adapter.gatheredFrom(gathered);
      outcome = sweepField(tracer, adapter, options.wholeField);
    }
    summary.untraced = countActive(tracer.flags()) + outcome.retired;
    summary.islets = outcome.progress.islets;
    summary.intervalLeft = outcome.intervalLeft;
    summary.intervalFrom = outcome.intervalFrom;
    summary.intervalTo = outcome.intervalTo;
    if (outcome.stopped) {
      summary.end = SweepEnd::stopped;
    } else if (outcome.noActivePoint) {
      summary.end = SweepEnd::noActivePoint;
    } else if (outcome.ungatherable) {
      summary.end = SweepEnd::ungatherable;
    } else {
      summary.end = SweepEnd::passedRightmost;
    }
  } catch (const std::bad_alloc&) {
    // Only the labels and the restarts live in growing containers.
    TraceSummary failed;
    failed.points = summary.points;
    failed.status = Status::noMemory;
    return failed;
  }
  return summary;
}

}  // namespace

bool CentroidList::centroid(const Centroid& c) {
  xs.push_back(c.x);
  ys.push_back(c.y);
  return true;
}

TraceSummary trace(std::span<const double> xs, std::span<const double> ys,
                   const TraceOptions& options, CentroidSink& sink) {
  TraceSummary summary;
  summary.points = static_cast<std::int64_t>(xs.size());
  if (xs.size() != ys.size()) {
    summary.status = Status::lengthMismatch;
    return summary;
  }
  summary.status = checkSettings(options);
  if (summary.status != Status::ok) return summary;
  PointSource source(xs, ys);
  return traceChecked(source, options, sink);
}

TraceSummary trace(PointField&& field, const TraceOptions& options, CentroidSink& sink) {
  // The field is taken in every case, as a move promises.
  PointField taken = std::move(field);
  TraceSummary summary;
  summary.points = taken.size();
  summary.status = checkSettings(options);
  if (summary.status != Status::ok) return summary;
  PointSource source(std::as_const(taken).xs(), std::as_const(taken).ys(), &taken);
  return traceChecked(source, options, sink);
}

TraceSummary tracePointFile(int fd, std::int64_t points, const TraceOptions& options,
                            CentroidSink& sink) {
  TraceSummary summary;
  summary.points = points;
  summary.status = checkSettings(options);
  if (summary.status != Status::ok) return summary;
  PointSource source(fd, points);
  return traceChecked(source, options, sink);
}

}  // namespace orvidan

// Test support: tracing a field held in memory with any tracer and collecting
// everything the sweep produces, for comparing tracers with each other and
// with expected results.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "orvidan/status.h"
#include "program_run.h"
#include "strip_sweep.h"
#include "sweep.h"

namespace orvidan::testing {

struct TraceRun {
  double minX = 0.0;
  double maxX = 0.0;
  std::vector<Point> records;
  std::vector<std::int64_t> gathered;  // points each record's gather absorbed
  SweepOutcome outcome;
  std::vector<std::int32_t> flags;  // the tracer's flags afterwards, in its own order
  std::int64_t untraced = 0;
  Status buildResult = Status::ok;
};

inline bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

class CollectingObserver final : public SweepObserver {
 public:
  explicit CollectingObserver(TraceRun& run) : run_(run) {}
  bool limits(double minX, double maxX) override {
    run_.minX = minX;
    run_.maxX = maxX;
    return true;
  }
  bool record(double x, double y, std::int64_t gathered, const SweepProgress&) override {
    run_.records.emplace_back(x, y);
    run_.gathered.push_back(gathered);
    return true;
  }

 private:
  TraceRun& run_;
};

// The X and Y arrays of a field.
struct FieldArrays {
  explicit FieldArrays(const std::vector<Point>& field) {
    for (const Point& p : field) {
      xs.push_back(p.first);
      ys.push_back(p.second);
    }
  }
  std::vector<double> xs;
  std::vector<double> ys;
};

// Sweeps a built tracer to its end, collecting everything into `run`.
template <Tracer T>
void sweepInto(T& tracer, TraceRun& run) {
  CollectingObserver observer(run);
  run.outcome = sweepField(tracer, observer);
  run.flags.assign(tracer.flags().begin(), tracer.flags().end());
  run.untraced = countActive(tracer.flags());
}

// Sweeps a just-built indexed tracer in strips on `team` as sweepInto does;
// false, having called nothing and collected nothing, when the strips decline
// the field.
inline bool sweepInStripsInto(IndexedTracer& tracer, WorkerTeam& team, const StripOptions& options,
                              TraceRun& run) {
  CollectingObserver observer(run);
  if (!sweepInStrips(tracer, observer, team, run.outcome, options)) return false;
  run.flags.assign(tracer.flags().begin(), tracer.flags().end());
  run.untraced = countActive(tracer.flags());
  return true;
}

// Traces `field` (at least one point) with a fresh TracerType, passing
// `more` after the settings to its build.
template <class TracerType, class... BuildArguments>
TraceRun traceWith(const std::vector<Point>& field, double rd, double cyd, BuildArguments... more) {
  TraceRun run;
  const FieldArrays arrays(field);
  TracerType tracer;
  run.buildResult = tracer.build(arrays.xs, arrays.ys, rd, cyd, more...);
  if (run.buildResult != Status::ok) return run;
  sweepInto(tracer, run);
  return run;
}

}  // namespace orvidan::testing

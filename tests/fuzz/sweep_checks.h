// What the fuzz targets of the sweep share: a field and its settings, what a
// sweep produced, the program's sweep with a tracer bounded in its questions,
// and the sweep in strips checked against the sequential one. Every check
// fails the input through requireThat (fuzz_target.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_target.h"
#include "indexed_tracer.h"
#include "strip_sweep.h"
#include "sweep.h"
#include "trace_run.h"
#include "worker_threads.h"

namespace orvidan::fuzz {

struct Field {
  double rd = 0.02;
  double cyd = 0.2;
  std::vector<double> xs;
  std::vector<double> ys;
};

// What a sweep produced, in the terms both sides can give.
struct Trace {
  double minX = 0;
  double maxX = 0;
  std::vector<double> records;  // X, Y, X, Y, ...
  std::int64_t absorbed = 0;
  std::int64_t islets = 0;
  bool intervalLeft = false;
  double intervalFrom = 0;
  double intervalTo = 0;
  std::vector<std::int32_t> active;
};

inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Everything but the flags, which the indexed tracer keeps in its own order.
inline bool sameOutcome(const Trace& a, const Trace& b) {
  if (a.records.size() != b.records.size()) return false;
  for (std::size_t i = 0; i < a.records.size(); ++i) {
    if (!sameBits(a.records[i], b.records[i])) return false;
  }
  const bool sameInterval = a.intervalLeft == b.intervalLeft &&
                            (!a.intervalLeft || (sameBits(a.intervalFrom, b.intervalFrom) &&
                                                 sameBits(a.intervalTo, b.intervalTo)));
  return sameBits(a.minX, b.minX) && sameBits(a.maxX, b.maxX) && a.absorbed == b.absorbed &&
         a.islets == b.islets && sameInterval;
}

// What a trace keeps of a finished run.
inline Trace traceOf(const orvidan::testing::TraceRun& run) {
  Trace trace;
  trace.minX = run.minX;
  trace.maxX = run.maxX;
  for (const orvidan::testing::Point& p : run.records) {
    trace.records.push_back(p.first);
    trace.records.push_back(p.second);
  }
  const orvidan::SweepOutcome& outcome = run.outcome;
  trace.absorbed = outcome.progress.absorbed;
  trace.islets = outcome.progress.islets;
  trace.intervalLeft = outcome.intervalLeft;
  trace.intervalFrom = outcome.intervalFrom;
  trace.intervalTo = outcome.intervalTo;
  trace.active = run.flags;
  return trace;
}

// Passes a tracer's answers through and gives up, failing the input, once the
// sweep has asked more questions than any ending sweep can.
template <class Tracer>
class BoundedTracer {
 public:
  BoundedTracer(Tracer& tracer, std::int64_t budget) : tracer_(tracer), budget_(budget) {}

  bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex) {
    spend();
    return tracer_.findExtent(minIndex, maxIndex);
  }
  std::int64_t gather(double posX, double posY, double& centroidX, double& centroidY) {
    spend();
    return tracer_.gather(posX, posY, centroidX, centroidY);
  }
  double x(std::int64_t index) const { return tracer_.x(index); }
  double y(std::int64_t index) const { return tracer_.y(index); }
  double rd() const { return tracer_.rd(); }
  auto flags() const { return tracer_.flags(); }
  std::int64_t retireUngatherable() { return tracer_.retireUngatherable(); }

 private:
  void spend() { requireThat(--budget_ >= 0, "the sweep ends"); }

  Tracer& tracer_;
  std::int64_t budget_;
};

// Traces the field with the program's sweep and a fresh `Tracer`, passing
// `more` after the settings to its build.
template <class Tracer, class... BuildArguments>
Trace programTrace(const Field& field, BuildArguments... more) {
  Tracer tracer;
  requireThat(tracer.build(field.xs, field.ys, field.rd, field.cyd, more...) == orvidan::Status::ok,
              "a small field can be indexed");
  const auto points = static_cast<std::int64_t>(field.xs.size());
  BoundedTracer<Tracer> bounded(tracer, 3 * points + 3);
  orvidan::testing::TraceRun run;
  orvidan::testing::sweepInto(bounded, run);
  const orvidan::SweepOutcome& outcome = run.outcome;
  requireThat(!outcome.stopped, "the sweep stops only when the observer refuses");
  requireThat(outcome.recordsMade == static_cast<std::int64_t>(run.records.size()),
              "every record made reached the observer");
  requireThat(run.untraced == points - outcome.progress.absorbed,
              "the points left active are the points not absorbed");
  return traceOf(run);
}

// The sweep in strips on `team`, cut into `strips` (0: as they choose
// themselves), against the indexed tracer's sweep on one thread
// (`sequential`, flags in the same order).
inline void expectStripsAgree(const Field& field, orvidan::WorkerTeam& team, std::int64_t strips,
                       const Trace& sequential) {
  orvidan::IndexedTracer tracer;
  requireThat(tracer.build(field.xs, field.ys, field.rd, field.cyd, nullptr, &team) ==
                  orvidan::Status::ok,
              "a small field can be indexed");
  orvidan::StripOptions options;
  options.strips = strips;
  orvidan::testing::TraceRun run;
  if (!orvidan::testing::sweepInStripsInto(tracer, team, options, run)) {
    requireThat(run.records.empty() && orvidan::countActive(tracer.flags()) ==
                                           static_cast<std::int64_t>(field.xs.size()),
                "a field the strips decline is left untouched");
    return;
  }
  requireThat(!run.outcome.stopped &&
                  run.outcome.recordsMade == static_cast<std::int64_t>(run.records.size()),
              "every record the strips made reached the observer");
  const Trace got = traceOf(run);
  requireThat(sameOutcome(got, sequential) && got.active == sequential.active,
              "the sweep in strips gives the sequential sweep's results and flags");
}

}  // namespace orvidan::fuzz

// Test support: tracing a field held in memory with any tracer and collecting
// everything the sweep produces, for comparing tracers with each other and
// with expected results.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "point_set.h"
#include "program_run.h"
#include "sweep.h"
#include "trace_field.h"

namespace orvidan::testing {

struct TraceRun {
  double minX = 0.0;
  double maxX = 0.0;
  std::vector<Point> records;
  SweepOutcome outcome;
  std::int64_t untraced = 0;
  int buildResult = 0;
};

inline bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

class CollectingObserver final : public SweepObserver {
 public:
  explicit CollectingObserver(TraceRun& run) : run_(run) {}
  void limits(double minX, double maxX) override {
    run_.minX = minX;
    run_.maxX = maxX;
  }
  bool record(double x, double y, const SweepProgress&) override {
    run_.records.emplace_back(x, y);
    return true;
  }

 private:
  TraceRun& run_;
};

inline PointSet makePointSet(const std::vector<Point>& field) {
  PointSet points;
  points.count = static_cast<std::int64_t>(field.size());
  if (!points.xs.allocate(points.count) || !points.ys.allocate(points.count) ||
      !points.active.allocate(points.count)) {
    points.count = 0;
    return points;
  }
  for (std::int64_t i = 0; i < points.count; ++i) {
    points.xs[i] = field[static_cast<std::size_t>(i)].first;
    points.ys[i] = field[static_cast<std::size_t>(i)].second;
    points.active[i] = 1;
  }
  return points;
}

// Traces `field` (at least one point) with a fresh Tracer.
template <class Tracer>
TraceRun traceWith(const std::vector<Point>& field, double rd, double cyd) {
  TraceRun run;
  PointSet points = makePointSet(field);
  Tracer tracer;
  run.buildResult = tracer.build(points, rd, cyd);
  if (run.buildResult != 0) return run;
  CollectingObserver observer(run);
  run.outcome = sweepField(tracer, rd, cyd, observer);
  run.untraced = countActive(points.active.data(), points.count);
  return run;
}

}  // namespace orvidan::testing

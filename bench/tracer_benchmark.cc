// Microbenchmarks of the two tracers on in-memory uniform fields, ten points
// a gather at cyd 0.2: the time of building the tracer and sweeping.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "field_generator.h"
#include "point_set.h"
#include "indexed_tracer.h"
#include "reference_tracer.h"
#include "sweep.h"

namespace {

class CountingObserver final : public orvidan::SweepObserver {
 public:
  void limits(double, double) override {}
  bool record(double, double, const orvidan::SweepProgress&) override { return true; }
};

orvidan::PointSet uniformField(std::int64_t count) {
  orvidan::PointSet points;
  points.count = count;
  if (!points.xs.allocate(count) || !points.ys.allocate(count) || !points.active.allocate(count)) {
    points.count = 0;
    return points;
  }
  std::mt19937_64 random(7);
  for (std::int64_t i = 0; i < count; ++i) {
    points.xs[i] = static_cast<double>(random() >> 11) * 0x1.0p-53;
    points.ys[i] = static_cast<double>(random() >> 11) * 0x1.0p-53;
    points.active[i] = 1;
  }
  return points;
}

template <class Tracer>
void traceUniformField(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const double rd = orvidan::bench::radiusForDensity(count, 0.2, 10);
  for (auto _ : state) {
    state.PauseTiming();
    orvidan::PointSet points = uniformField(count);
    state.ResumeTiming();
    Tracer tracer;
    if (tracer.build(points, rd, 0.2) != 0) state.SkipWithError("no memory");
    CountingObserver observer;
    benchmark::DoNotOptimize(orvidan::sweepField(tracer, rd, 0.2, observer));
  }
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(traceUniformField<orvidan::ReferenceTracer>)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(traceUniformField<orvidan::IndexedTracer>)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

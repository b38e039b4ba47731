// Microbenchmarks of the two tracers on in-memory uniform fields, ten points
// a gather at cyd 0.2: the time of building the tracer and sweeping, and of
// building the index alone.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "field_generator.h"
#include "indexed_tracer.h"
#include "reference_tracer.h"
#include "sweep.h"

namespace {

// Accepts each record and stores nothing, so that the sweep's time holds no cost of keeping
// results.
class CountingObserver final : public orvidan::SweepObserver {
 public:
  bool limits(double, double) override { return true; }
  bool record(double, double, std::int64_t, const orvidan::SweepProgress&) override {
    return true;
  }
};

struct UniformField {
  std::vector<double> xs;
  std::vector<double> ys;
};

// The fixed seed gives the same points for the same count, so both tracers are timed on equal
// fields.
UniformField uniformField(std::int64_t count) {
  UniformField field;
  std::mt19937_64 random(7);
  for (std::int64_t i = 0; i < count; ++i) {
    // The shift leaves 53 random bits, which a double holds exactly; times 2^-53 they lie in [0,
    // 1). A shifted value of 2^52 gives 0.5, and the largest, 2^53 - 1, stays just below 1.
    field.xs.push_back(static_cast<double>(random() >> 11) * 0x1.0p-53);
    field.ys.push_back(static_cast<double>(random() >> 11) * 0x1.0p-53);
  }
  return field;
}

// The field is generated anew in each iteration with the timer paused; constructing, building,
// sweeping and destroying the tracer all fall in the timed part.
template <class Tracer>
void traceUniformField(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const double rd = orvidan::bench::radiusForDensity(count, 0.2, 10);
  for (auto _ : state) {
    state.PauseTiming();
    const UniformField field = uniformField(count);
    state.ResumeTiming();
    Tracer tracer;
    if (tracer.build(field.xs, field.ys, rd, 0.2) != orvidan::Status::ok) {
      state.SkipWithError("no memory");
    }
    CountingObserver observer;
    benchmark::DoNotOptimize(orvidan::sweepField(tracer, observer));
  }
  // Counting points as items makes the reported rate points a second.
  state.SetItemsProcessed(state.iterations() * count);
}

// The index alone, built on the calling thread.
void buildIndex(benchmark::State& state) {
  const std::int64_t count = state.range(0);
  const double rd = orvidan::bench::radiusForDensity(count, 0.2, 10);
  // One const field serves all iterations, made before the loop and so outside the timing.
  const UniformField field = uniformField(count);
  for (auto _ : state) {
    orvidan::IndexedTracer tracer;
    if (tracer.build(field.xs, field.ys, rd, 0.2) != orvidan::Status::ok) {
      state.SkipWithError("no memory");
    }
    benchmark::DoNotOptimize(tracer.orderedCount());
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// The indexed tracer below runs at 1000 and 10000 points too, so those rows compare directly.
BENCHMARK(traceUniformField<orvidan::ReferenceTracer>)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(traceUniformField<orvidan::IndexedTracer>)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(buildIndex)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

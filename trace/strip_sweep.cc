// sweepInStrips(): the strips' plan, the workers and the replay on one team.
#include "strip_sweep.h"

#include <chrono>
#include <exception>

#include "strip_replay.h"
#include "strip_run.h"

namespace orvidan {

bool sweepInStrips(IndexedTracer& tracer, SweepObserver& observer, WorkerTeam& team,
                   SweepOutcome& outcome, const StripOptions& options) {
  const int workers = team.size() - 1;
  if (workers < (options.strips == 0 ? 3 : 2)) return false;
  StripRun run(tracer, options, workers);
  const auto planning = std::chrono::steady_clock::now();
  const bool planned = run.plan(team);
  const std::chrono::duration<double> planTime = std::chrono::steady_clock::now() - planning;
  if (!planned) {
    if (options.stats != nullptr) *options.stats = StripStats{.planSeconds = planTime.count()};
    return false;
  }
  // Strips the caller chose are kept however long the replay waits: tests
  // hold the workers back on purpose.
  StripReplay replay(run, tracer, options.strips == 0);
  if (!replay.start()) return false;
  observer.gatheredFrom(replay);
  std::exception_ptr failure;
  team.run([&](int t) {
    if (t > 0) {
      run.work(t);
      return;
    }
    try {
      outcome = sweepField(replay, observer);
    } catch (...) {
      failure = std::current_exception();
    }
    replay.finish();
  });
  if (options.stats != nullptr) {
    *options.stats = StripStats{run.strips(),    run.wideChains(), replay.interludes(),
                                replay.gaveUp(), planTime.count(), replay.waitSeconds()};
  }
  if (failure) std::rethrow_exception(failure);
  return true;
}

}  // namespace orvidan

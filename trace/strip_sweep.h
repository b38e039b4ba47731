// The sweep on several threads, with exactly the sequential sweep's results.
//
// The sweep's chains (a restart and its gathers up to the empty one) start,
// one after another, at the leftmost active point, so their order is the
// order of their starting points' ranks in the X order, and a chain sees
// what the chains before it absorbed near it and nothing of those after it.
// The field is cut into horizontal strips (strip_plan.h); each strip's
// points, in X order, are the starts its chains can take, and the rank of the
// first still active is the strip's clock, which only grows.
//
// The plan comes from what the field's chains do: the sweep's first chains
// are run and undone (chain_sample.h). Chains of a few points decline the
// field; the height in Y that most chains keep within, or 16 candidate-box
// half heights if more, is the least height of a strip, and the strips are
// cut by the points they hold, so that dense bands of Y get more of them.
//
// Rules (they make every chain run on exactly the state the sequential sweep
// would give it; the bands are strip_plan.h's):
//   1. A chain of strip s touches (reads or writes the flags of) only places
//      whose Y lies in its band, the strip and 3/8 of each neighbour, or, run
//      again after its band proved too narrow, in its wide band, a neighbour
//      and 3/8 more each way. A gather that would leave its band returns
//      before it reads a flag outside: its box must lie in the band, and
//      where a column's rows reach beyond the band it reads the flags of the
//      box's places alone. Bands of strips two apart are disjoint, wide
//      bands of strips four apart, a band and a wide band three apart; a
//      strip's own points lie only in the bands of the strips one away and
//      the wide bands of those two away.
//   2. A strip runs its next chain only when its clock is below the
//      published clocks of the strips two away on either side (three for a
//      chain in the wide band): then every chain that could touch its band
//      with a lower rank is done, none with a higher one can start until it
//      publishes again, and nothing farther away reaches its band. It reads
//      its own flags (to renew its clock) only then, too.
//   3. A chain that would leave even its wide band is undone (nothing saw
//      it: every strip that could was waiting) and its rank becomes the cap:
//      no chain of that rank or beyond starts. Once every chain below the
//      cap is replayed, the workers park, every chain logged beyond it is
//      undone, the indexed tracer runs that one chain alone (an interlude),
//      and the strips go on from the cap.
//   4. Each chain's gathers (centroid, count, absorbed places) go into its
//      strip's log. The calling thread replays the logs in rank order through
//      sweepField() itself, so every record, end test and statistic comes from
//      the one sweep there is: the next chain is the one from the leftmost
//      point the replayed gathers left active, which its strip logs next.
//      What the strips ran beyond the sweep's end is undone from the logs
//      once it ends.
//   5. The strips give up, leaving the rest of the sweep to the indexed
//      tracer, when interludes come more often than one in 512 gathers, and
//      when they have made fewer gathers than the indexed tracer alone would
//      have made in the time, at the speed it had in the sampled chains (the
//      field leaves too little to run at once, its chains are too short to
//      pay for the replay, or other processes take the CPUs). The logs hold
//      about two bytes a point at most; a strip whose log is that far ahead
//      waits for the replay.
//
// The workers, not the replay, set the pace: the replay keeps up with them,
// and by rule 2 most workers, most of the time, have no strip whose turn has
// come (docs/performance.md gives the measurements).
//
// Threads: the calling thread replays and calls the observer; the team's
// other threads run the strips. The team must have been made by the calling
// thread.
#pragma once

#include <cstdint>

#include "indexed_tracer.h"
#include "sweep.h"
#include "worker_threads.h"

namespace orvidan {

// What a parallel sweep went through, for the tests that force its rarer
// paths.
struct StripStats {
  std::int64_t strips = 0;
  std::int64_t wideChains = 0;  // chains run again in the wide band
  std::int64_t interludes = 0;  // chains run alone by the indexed tracer
  bool gaveUp = false;          // the indexed tracer finished the sweep alone
  // Where the time went: the plan (the chains sampled, the strips cut and
  // filled), and the replay's waits for the workers within the sweep.
  double planSeconds = 0.0;
  double waitSeconds = 0.0;
};

struct StripOptions {
  // The number of strips, of equal height; 0 chooses them from the field and
  // the threads, and declines fields whose chains do not suit. Tests give a
  // number to run small fields in strips.
  std::int64_t strips = 0;
  // Called by every thread of the sweep where the order of events between
  // threads matters, with the caller's thread number and the place: a
  // test's way to force unlikely schedules (holding a chain half done while
  // others try to pass it, say). Must be safe to call from any thread at once.
  enum class Moment {
    turn,        // a strip's turn has come; it is about to read its flags
    gather,      // a chain is about to gather in its band
    wideGather,  // a chain is about to gather in its wide band
    replayWait,  // the replay waits for a chain
  };
  void (*jitter)(int thread, Moment moment) = nullptr;
  // Filled in when given; when the plan declines the field, with the time
  // it took alone.
  StripStats* stats = nullptr;
};

// Sweeps the tracer as sweepField(tracer, observer) does, on the threads of
// `team`, and returns true with that sweep's outcome in `outcome`: the
// observer's calls come in the same order with the same values, on the
// calling thread, and the tracer's flags end as that sweep leaves them.
// Returns false, having done nothing, when the field does not suit: fewer
// than three threads (four when the strips are chosen from the field, since
// two workers lose to the sequential sweep), a coordinate that is not finite,
// cyd 0, chains of a few points, a field too low for two strips a worker, or
// no memory for them. An exception
// from the observer reaches the caller after every thread has stopped.
// REQUIRES: the tracer was just built, every point active.
bool sweepInStrips(IndexedTracer& tracer, SweepObserver& observer, WorkerTeam& team,
                   SweepOutcome& outcome, const StripOptions& options = {});

}  // namespace orvidan

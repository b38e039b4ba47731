// StripRun: the scheduling of the parallel sweep (strip_sweep.h gives its
// rules): the strips' plan, the workers' loop that takes each strip's turn
// and runs its chains into its log, and the orders by which the replay parks,
// resumes and ends the workers.
//
// Threads: plan() runs on the calling thread with the team; then work() runs
// on each worker thread, and the rest is the replay's, on the calling thread.
// A strip's clock is read by every worker, its other state by its own worker
// alone, except while the workers are parked, when the replay owns it all.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "heap_array.h"
#include "indexed_tracer.h"
#include "strip.h"
#include "strip_plan.h"
#include "strip_ranks.h"
#include "strip_sweep.h"
#include "word_buffer.h"
#include "worker_threads.h"

namespace orvidan {

// A pause in a loop that waits for another thread.
inline void relax() { __builtin_ia32_pause(); }

class StripRun {
 public:
  StripRun(IndexedTracer& tracer, const StripOptions& options, int workers);

  // Cuts the field into strips; false when it does not suit.
  bool plan(WorkerTeam& team);

  // A worker's loop (threads 1 .. workers); returns once finish() is called.
  void work(int thread);

  // Parks the workers: returns once each has finished its chain and waits.
  void park() {
    acknowledged_.store(0, std::memory_order_relaxed);
    state_.store(++generation_ << 2 | kPark, std::memory_order_release);
    while (acknowledged_.load(std::memory_order_acquire) != workers_) std::this_thread::yield();
  }
  // After an interlude at the cap: every strip's cursor goes back to the
  // cap (every point below it is absorbed; the undone chains freed only
  // points at or beyond it), its clock is renewed and the workers go on.
  // REQUIRES: parked.
  void resume();
  // Ends the workers' loops. REQUIRES: parked.
  void finish() { state_.store(generation_ << 2 | kEnd, std::memory_order_release); }
  void jitter(int thread, StripOptions::Moment moment) const {
    if (options_.jitter != nullptr) options_.jitter(thread, moment);
  }

  std::int64_t strips() const { return stripCount_; }
  std::int64_t stripOfRank(std::int64_t rank) const {
    return stripOf(tracer_.place(tracer_.placeOfRank(rank)).y);
  }
  Strip& strip(std::int64_t s) { return strips_[s]; }
  std::uint64_t cap() const { return cap_.load(std::memory_order_acquire); }
  // What a gather took the indexed tracer alone in the chains sampled for
  // the plan; 0 when the caller chose the strips.
  double aloneSecondsPerGather() const { return aloneSecondsPerGather_; }
  std::int64_t wideChains() const { return wideChains_.load(std::memory_order_relaxed); }

 private:
  std::int64_t stripOf(double y) const { return plan_.stripOf(y); }
  // A sample of the places in each of the plan's cells; false when memory
  // runs out.
  bool countCells(WorkerTeam& team, HeapArray<std::int64_t>& points) const;
  bool fillStrips(WorkerTeam& team);
  bool advance(Strip& strip, std::int64_t s, int worker);
  enum class ChainEnd { logged, needsWideBand, failed };
  ChainEnd runChain(Strip& strip, std::uint64_t rank, int worker);
  // The least published clock of the strips `from` to `to` away on either
  // side of s.
  std::uint64_t nearestClock(std::int64_t s, std::int64_t from, std::int64_t to) const {
    std::uint64_t least = kNoRank;
    for (std::int64_t d = from; d <= to; ++d)
      least = std::min({least, clockOf(s - d), clockOf(s + d)});
    return least;
  }

  std::uint64_t firstActive(Strip& strip) {
    StripRanks::Cursor& cursor = strip.cursor;
    auto absorbed = [this](std::uint64_t rank) {
      return !tracer_.active(tracer_.placeOfRank(static_cast<std::int64_t>(rank)));
    };
    while (!cursor.done() && absorbed(cursor.rank)) ranks_.next(cursor);
    return cursor.done() ? kNoRank : cursor.rank;
  }
  std::uint64_t clockOf(std::int64_t s) const {
    return s < 0 || s >= stripCount_ ? kNoRank : strips_[s].clock.load(std::memory_order_acquire);
  }
  static void publish(Strip& strip, std::uint64_t clock) {
    strip.ownClock = clock;
    strip.clock.store(clock, std::memory_order_release);
  }
  void lowerCap(std::uint64_t rank) {
    std::uint64_t cap = cap_.load(std::memory_order_relaxed);
    while (rank < cap && !cap_.compare_exchange_weak(cap, rank, std::memory_order_acq_rel)) {
    }
  }

  IndexedTracer& tracer_;
  const StripOptions& options_;
  int workers_;
  int idleRounds_;              // before an idle worker yields
  std::int64_t logBlocks_ = 0;  // the blocks a strip's log may hold unread
  StripPlan plan_;
  double aloneSecondsPerGather_ = 0.0;
  std::int64_t stripCount_ = 0;  // plan_.count()
  std::unique_ptr<Strip[]> strips_;
  StripRanks ranks_;
  // Each worker's gather scratch and chain under way.
  std::unique_ptr<HeapArray<std::uint64_t>[]> rooms_;
  std::unique_ptr<WordBuffer[]> chains_;
  std::atomic<std::uint64_t> cap_{kNoRank};
  std::atomic<std::int64_t> wideChains_{0};
  // The workers' orders: a generation above the state; each worker
  // acknowledges every generation's parking once.
  static constexpr std::uint64_t kRun = 0;
  static constexpr std::uint64_t kPark = 1;
  static constexpr std::uint64_t kEnd = 2;
  std::atomic<std::uint64_t> state_{kRun};
  std::uint64_t generation_ = 0;  // the replay's alone
  std::atomic<int> acknowledged_{0};
};

}  // namespace orvidan

// StripReplay: the replay of the parallel sweep (strip_sweep.h), a tracer
// for sweepField() whose gathers and extent searches are read from the
// strips' logs in rank order, and which hands over to the indexed tracer
// itself once the logs run out below the cap (an interlude) or the strips
// do not pay (it gives up on them).
//
// Threads: the sweep's calling thread alone; it reads the logs that the
// workers write and, only once they are parked, changes the tracer's flags.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "chain_record.h"
#include "heap_array.h"
#include "indexed_tracer.h"
#include "rightmost_cursor.h"
#include "strip_run.h"
#include "sweep.h"

namespace orvidan {

class StripReplay final : public GatheredPoints {
 public:
  StripReplay(StripRun& run, IndexedTracer& tracer, bool mayGiveUpWaiting)
      : run_(run), tracer_(tracer), mayGiveUpWaiting_(mayGiveUpWaiting) {}

  // Takes the first extent search's answer (made before the workers start)
  // and the memory of the replay.
  [[nodiscard]] bool start();

  bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex);

  std::int64_t gather(double posX, double posY, double& centroidX, double& centroidY);

  std::uint32_t fileIndex(std::int64_t k) const override {
    if (sequential_ || interlude_) return tracer_.gatheredFileIndex(k);
    return tracer_
        .place(static_cast<std::int64_t>(placeAt(gatheredNow_ + 3, static_cast<std::uint64_t>(k))))
        .fileIndex;
  }

  double x(std::int64_t index) const { return tracer_.x(index); }
  double y(std::int64_t index) const { return tracer_.y(index); }
  double rd() const { return tracer_.rd(); }
  std::span<const std::uint8_t> flags() const { return tracer_.flags(); }
  std::int64_t retireUngatherable() { return tracer_.retireUngatherable(); }

  // After the sweep: stops the workers and undoes every gather not
  // replayed, so the flags are the sequential sweep's.
  void finish();

  std::int64_t interludes() const { return interludes_; }
  bool gaveUp() const { return sequential_; }
  double waitSeconds() const { return std::chrono::duration<double>(waiting_).count(); }

 private:
  double xOfRank(std::int64_t rank) const { return tracer_.x(tracer_.placeOfRank(rank)); }
  bool absorbedAt(std::int64_t place) const {
    return ((absorbedBits_[place / 64] >> (place % 64)) & 1) != 0;
  }

  // Waits for the next chain: the one from the leftmost point the replayed
  // gathers left active, which its strip logs (every earlier chain of that
  // strip is replayed). False when that point is at or beyond the cap.
  // REQUIRES: some point is still active.
  bool nextChain();

  // Whether the strips have made fewer gathers than the indexed tracer alone
  // would have in the same time, at the speed it had in the chains sampled
  // for the plan: the field's chains leave too little to run at once, or
  // the machine's CPUs are busy with others, so that a worker which holds up
  // the rest waits its turn on a CPU.
  bool slowerThanAlone() const;

  // The logs ran out below the cap, at a chain that leaves its wide band:
  // the workers park, everything beyond the cap is undone, and the indexed
  // tracer runs that chain alone from the replayed state. The cap is the
  // least rank still active then.
  void beginInterlude();

  // A gather of the interlude; its empty one ends it, and the workers go on
  // unless interludes come too often for the strips to pay.
  std::int64_t gatherAlone(double posX, double posY, double& centroidX, double& centroidY);

  // Leaves the rest of the sweep to the indexed tracer: at a chain's end,
  // every point below `firstActiveRank` absorbed.
  void giveUp(std::int64_t firstActiveRank);

  void markAbsorbed(std::uint64_t place) {
    absorbedBits_[static_cast<std::int64_t>(place / 64)] |= std::uint64_t{1} << (place % 64);
  }

  void undoLogs();

  StripRun& run_;
  IndexedTracer& tracer_;
  // Interludes are free up to this many; beyond, the strips go on while
  // they come no more often than one in this many gathers (64 chains of the
  // uniform field; the long chains of tracks make many more gathers each).
  static constexpr std::int64_t kFreeInterludes = 16;
  static constexpr std::int64_t kGathersPerInterlude = 512;
  // Spins before the replay yields its CPU while it waits; how often (in
  // chains) and after how long a sweep the strips' speed is judged: the
  // first 100 ms include the workers' start, when the strips have yet to
  // get going.
  using Clock = std::chrono::steady_clock;
  static constexpr int kSpins = 64;
  static constexpr std::int64_t kSpeedJudgedEvery = 256;
  static constexpr Clock::duration kLeastJudgedTime = std::chrono::milliseconds(100);

  bool sequential_ = false;  // the strips gave up: the indexed tracer sweeps on alone
  bool interlude_ = false;   // the indexed tracer runs one chain alone
  std::int64_t interludes_ = 0;
  std::int64_t chainsReplayed_ = 0;
  std::int64_t gathersMade_ = 0;  // replayed and run alone, the empty ones aside
  bool first_ = true;
  bool mayGiveUpWaiting_;
  Clock::time_point started_{};
  bool judging_ = false;  // started_ is set
  Clock::duration waiting_{};  // spent waiting for the workers beyond a few spins, or parking them
  std::int64_t firstMin_ = 0;
  std::int64_t firstMax_ = 0;
  // The chain being replayed: its record, its next gather, how many are left.
  const std::uint64_t* chain_ = nullptr;
  const std::uint64_t* next_ = nullptr;
  const std::uint64_t* gatheredNow_ = nullptr;  // the gather last replayed
  std::uint64_t gathersLeft_ = 0;
  std::int64_t chainStrip_ = 0;
  std::int64_t absorbed_ = 0;
  HeapArray<std::uint64_t> absorbedBits_;  // the places the replayed gathers absorbed
  RightmostCursor rightmost_;
  std::int64_t leftRank_ = 0;  // every rank before it is absorbed in the replay
};

static_assert(Tracer<StripReplay>);

}  // namespace orvidan

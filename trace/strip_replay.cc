/*
 * Plays the chains that the strips' workers have logged back to the sweep in rank order, so that
 * it sees the gathers one after another. The tracer's flags run ahead of the replay, so the replay
 * keeps bits of its own for what it has absorbed, and both its leftmost and rightmost searches
 * read those. Where no record can come, the workers are parked, the gathers not yet replayed are
 * undone and the indexed tracer takes over, for one chain or for good.
 */
#include "strip_replay.h"

#include <algorithm>
#include <bit>
#include <thread>

namespace orvidan {

bool StripReplay::start() {
  tracer_.findExtent(firstMin_, firstMax_);
  if (!absorbedBits_.allocate((tracer_.orderedCount() + 63) / 64)) return false;
  std::fill(absorbedBits_.data(), absorbedBits_.data() + absorbedBits_.size(), 0);
  rightmost_.reset(tracer_.orderedCount(), [this](std::int64_t rank) { return xOfRank(rank); });
  return true;
}

bool StripReplay::findExtent(std::int64_t& minIndex, std::int64_t& maxIndex) {
  if (sequential_) return tracer_.findExtent(minIndex, maxIndex);
  if (first_) {
    first_ = false;
    minIndex = firstMin_;
    maxIndex = firstMax_;
    return true;
  }
  // Must come before nextChain(), whose skip over absorbed ranks stops only at an active one.
  if (absorbed_ == tracer_.orderedCount()) return false;
  if (!nextChain()) {
    beginInterlude();
    return tracer_.findExtent(minIndex, maxIndex);
  }
  // A record's first word holds the chain's starting rank in its low 32 bits and its number of
  // gathers in the high 32.
  minIndex = tracer_.placeOfRank(static_cast<std::int64_t>(chain_[0] & 0xffffffffU));
  maxIndex = tracer_.placeOfRank(rightmost_.find(
      [this](std::int64_t rank) { return xOfRank(rank); },
      [this](std::int64_t rank) { return !absorbedAt(tracer_.placeOfRank(rank)); }));
  return true;
}

std::int64_t StripReplay::gather(double posX, double posY, double& centroidX, double& centroidY) {
  if (sequential_) return tracer_.gather(posX, posY, centroidX, centroidY);
  // No chain is open after the first extent search, which reads no log, or when a gather follows a
  // chain's end directly.
  if (chain_ == nullptr && !interlude_ && !nextChain()) beginInterlude();
  if (interlude_) return gatherAlone(posX, posY, centroidX, centroidY);
  if (gathersLeft_ == 0) {
    // The chain's empty gather: its record is read.
    ChainLog& log = run_.strip(chainStrip_).log;
    log.consume(next_ - chain_);
    chain_ = nullptr;
    ++chainsReplayed_;
    if (chainsReplayed_ % kSpeedJudgedEvery == 0 && slowerThanAlone()) {
      giveUp(static_cast<std::int64_t>(leftRank_));
    }
    return 0;
  }
  // fileIndex() reads the places from the log itself, so the record is consumed only at the
  // chain's empty gather.
  gatheredNow_ = next_;
  centroidX = std::bit_cast<double>(next_[0]);
  centroidY = std::bit_cast<double>(next_[1]);
  const std::uint64_t count = next_[2];
  for (std::uint64_t k = 0; k < count; ++k) markAbsorbed(placeAt(next_ + 3, k));
  absorbed_ += static_cast<std::int64_t>(count);
  ++gathersMade_;
  next_ += gatherWords(count);
  --gathersLeft_;
  return static_cast<std::int64_t>(count);
}

void StripReplay::finish() {
  if (!sequential_ && !interlude_) {
    run_.park();
    if (chain_ != nullptr) {
      // The gathers before next_ were replayed and stand; only the rest of the open chain is
      // undone.
      const std::uint64_t* end = undoGathers(tracer_, next_, gathersLeft_);
      run_.strip(chainStrip_).log.consume(end - chain_);
      chain_ = nullptr;
    }
    undoLogs();
  }
  run_.finish();
}

bool StripReplay::nextChain() {
  // The strips are judged from the first chain the replay asks for: the
  // time before the sweep's first gather (0.09 to 0.17 s at 10^8 points,
  // the workers' start and the observer's first calls) is not theirs.
  if (!judging_) {
    started_ = Clock::now();
    judging_ = true;
  }
  while (absorbedAt(tracer_.placeOfRank(leftRank_))) ++leftRank_;
  const auto rank = static_cast<std::uint64_t>(leftRank_);
  const std::int64_t s = run_.stripOfRank(leftRank_);
  ChainLog& log = run_.strip(s).log;
  Clock::time_point since{};
  for (int waited = 0;; ++waited) {
    const std::uint64_t* record = log.peek();
    // A record that is there is taken even if the cap has come down to its rank.
    if (record != nullptr || rank >= run_.cap()) {
      if (waited > kSpins) waiting_ += Clock::now() - since;
      if (record == nullptr) return false;
      chain_ = record;
      chainStrip_ = s;
      gathersLeft_ = chain_[0] >> 32;
      next_ = chain_ + 1;
      return true;
    }
    if (waited < kSpins) {
      relax();
    } else {
      // The clock starts after 64 failed looks, so a record found on the 65th adds nothing to
      // waiting_.
      if (waited == kSpins) since = Clock::now();
      std::this_thread::yield();
    }
    run_.jitter(0, StripOptions::Moment::replayWait);
  }
}

bool StripReplay::slowerThanAlone() const {
  const Clock::duration elapsed = Clock::now() - started_;
  // For example, 1000 gathers at 0.0002 s each would take 0.2 s alone; at 0.25 s elapsed the
  // strips are slower.
  return mayGiveUpWaiting_ && elapsed > kLeastJudgedTime &&
         static_cast<double>(gathersMade_) * run_.aloneSecondsPerGather() <
             std::chrono::duration<double>(elapsed).count();
}

void StripReplay::beginInterlude() {
  const std::uint64_t cap = run_.cap();
  const Clock::time_point parking = Clock::now();
  run_.park();
  waiting_ += Clock::now() - parking;
  undoLogs();
  tracer_.resumeWith(absorbed_, static_cast<std::int64_t>(cap));
  interlude_ = true;
  ++interludes_;
}

std::int64_t StripReplay::gatherAlone(double posX, double posY, double& centroidX,
                                      double& centroidY) {
  const std::int64_t found = tracer_.gather(posX, posY, centroidX, centroidY);
  // Keeps the replay's bits in step with the tracer, for the chains replayed after the interlude.
  for (std::int64_t k = 0; k < found; ++k)
    markAbsorbed(static_cast<std::uint64_t>(tracer_.gatheredPlace(k)));
  absorbed_ += found;
  if (found > 0) {
    ++gathersMade_;
    return found;
  }
  interlude_ = false;
  // The 17th interlude ends the strips' work if fewer than 17 * 512 = 8704 gathers were made by
  // then.
  if (interludes_ > kFreeInterludes && interludes_ * kGathersPerInterlude > gathersMade_) {
    run_.finish();
    sequential_ = true;
    return 0;
  }
  run_.resume();
  return 0;
}

void StripReplay::giveUp(std::int64_t firstActiveRank) {
  run_.park();
  undoLogs();
  tracer_.resumeWith(absorbed_, firstActiveRank);
  run_.finish();
  sequential_ = true;
}

void StripReplay::undoLogs() {
  for (std::int64_t s = 0; s < run_.strips(); ++s) {
    ChainLog& log = run_.strip(s).log;
    while (const std::uint64_t* record = log.peek()) {
      // undoGathers() returns the record's end, which gives the words to consume; the logs are
      // left empty.
      log.consume(undoGathers(tracer_, record + 1, record[0] >> 32) - record);
    }
  }
}

}  // namespace orvidan

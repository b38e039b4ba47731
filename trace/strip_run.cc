#include "strip_run.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

#include "chain_record.h"
#include "chain_sample.h"

namespace orvidan {
namespace {

// A strip is at least this many candidate-box half heights tall, so that a
// chain can wander a few ellipses beyond its strip before it leaves its band:
// lower strips send more chains into interludes, taller ones leave fewer
// strips to run at once.
constexpr double kLeastStripHalfHeights = 16.0;
// At most this many strips a worker. Each worker takes a run of neighbouring
// strips, which share their places' cache lines, rather than strips dealt out
// in turn.
constexpr std::int64_t kStripsPerWorker = 8;
// The chains sampled before the strips are planned make this many gathers,
// or absorb this many points (gathers of dense fields cost more), a few
// milliseconds' work.
constexpr std::int64_t kSampledGathers = std::int64_t{1} << 14;
constexpr std::int64_t kSampledPoints = std::int64_t{1} << 16;
// Chains that absorb fewer points than this on average do not pay for the
// replay, nor do gathers of fewer than this many points: the replay's work
// for such a gather is as large as the gather's own.
constexpr std::int64_t kLeastPointsPerChain = 6;
constexpr std::int64_t kLeastPointsPerGather = 2;
// The strips are cut by the count of every this many places.
constexpr std::int64_t kCountedEvery = 32;
// The places one gather of a strip may look at (the room of its scratch).
constexpr std::int64_t kGatherRoom = std::int64_t{1} << 18;
// Rounds over its strips a worker with nothing to do makes, pausing between
// them, before it starts to yield its CPU: a fraction of a millisecond while
// the team has a CPU a thread, because turns come every few microseconds and
// a worker inside sched_yield notices its turn late. The long spin costs no
// time when other processes take the CPUs: the replay then gives up on the
// strips (see StripReplay::slowerThanAlone). A team of more threads than CPUs (tests
// ask for them) yields after 64 rounds, so that the thread whose turn it is
// gets a CPU soon.
constexpr int kIdleRounds = 16384;
constexpr int kCrowdedIdleRounds = 64;

}  // namespace

StripRun::StripRun(IndexedTracer& tracer, const StripOptions& options, int workers)
    : tracer_(tracer),
      options_(options),
      workers_(workers),
      idleRounds_(workers < affinityCpuCount() ? kIdleRounds : kCrowdedIdleRounds) {}

bool StripRun::plan(WorkerTeam& team) {
  const std::int64_t n = tracer_.orderedCount();
  const double halfHeight = tracer_.boxHalfHeight();
  if (!tracer_.allFinite() || n == 0 || !std::isfinite(halfHeight)) return false;
  const double width = tracer_.x(tracer_.placeOfRank(n - 1)) - tracer_.x(tracer_.placeOfRank(0));
  // A field no wider than rd ends with its first chain: there is nothing to
  // share, and the strips' plan would cost more than the sweep.
  if (options_.strips == 0 && !(width > tracer_.rd())) return false;
  const double low = tracer_.leastY();
  const double high = tracer_.greatestY();
  if (!std::isfinite(high - low)) return false;
  if (!plan_.setRange(low, high)) return false;
  if (options_.strips > 0) {
    if (!plan_.cutEvenly(options_.strips)) return false;
  } else {
    // A field too low for two strips a worker at the least height is
    // declined before its chains are sampled.
    const double lowest = kLeastStripHalfHeights * halfHeight;
    if (!(high - low >= static_cast<double>(2 * workers_) * lowest)) return false;
    // Chains of a point or two cost the replay more than the indexed tracer
    // takes to make them, and chains that reach far in Y need tall strips:
    // a sample of the field's chains tells both.
    ChainSample sample;
    if (!sampleChains(tracer_, kSampledGathers, kSampledPoints, sample) || sample.chains == 0 ||
        sample.points < kLeastPointsPerChain * sample.chains ||
        sample.points < kLeastPointsPerGather * sample.gathers) {
      return false;
    }
    aloneSecondsPerGather_ =
        sample.seconds / static_cast<double>(std::max<std::int64_t>(1, sample.gathersRun));
    const double least = std::max(lowest, sample.reach);
    HeapArray<std::int64_t> points;
    if (!countCells(team, points) ||
        !plan_.cutByCount(points.data(), least, kStripsPerWorker * workers_) ||
        plan_.count() < 2 * workers_) {
      return false;
    }
  }
  const std::int64_t strips = plan_.count();
  stripCount_ = strips;
  strips_.reset(new (std::nothrow) Strip[static_cast<std::size_t>(strips)]);
  rooms_.reset(new (std::nothrow) HeapArray<std::uint64_t>[static_cast<std::size_t>(workers_)]);
  chains_.reset(new (std::nothrow) WordBuffer[static_cast<std::size_t>(workers_)]);
  if (!strips_ || !rooms_ || !chains_) return false;
  for (int w = 0; w < workers_; ++w) {
    if (!rooms_[w].allocate(kGatherRoom)) return false;
  }
  // The logs hold what the replay has yet to read: about two bytes a point
  // in all (8 MiB at least), beyond which the strips wait for it.
  const std::int64_t logWords = std::max<std::int64_t>(std::int64_t{1} << 20, n / 4);
  logBlocks_ = std::max<std::int64_t>(2, logWords / (strips * ChainLog::kBlockWords));
  for (std::int64_t s = 0; s < strips; ++s) {
    Strip& strip = strips_[s];
    if (!strip.log.start()) return false;
    strip.band = plan_.band(s, kGatherRoom);
    strip.wideBand = plan_.wideBand(s, kGatherRoom);
  }
  return fillStrips(team);
}

// Counts every kCountedEvery-th place in each of the plan's cells, each
// thread of the team a share of them into counts of its own, on a cache line
// apart.
bool StripRun::countCells(WorkerTeam& team, HeapArray<std::int64_t>& points) const {
  constexpr std::int64_t kCells = StripPlan::kCells;
  constexpr std::int64_t kApart = 8;  // counts of a cache line
  const int threads = team.size();
  HeapArray<std::int64_t> shares;
  if (!points.allocate(kCells) || !shares.allocate(threads * (kCells + kApart))) return false;
  const std::int64_t n = (tracer_.orderedCount() + kCountedEvery - 1) / kCountedEvery;
  team.run([&](int t) {
    std::int64_t* counts = shares.data() + t * (kCells + kApart);
    std::fill(counts, counts + kCells, 0);
    for (std::int64_t k = n * t / threads; k < n * (t + 1) / threads; ++k) {
      ++counts[plan_.cellOf(tracer_.place(k * kCountedEvery).y)];
    }
  });
  for (std::int64_t c = 0; c < kCells; ++c) {
    std::int64_t sum = 0;
    for (int t = 0; t < threads; ++t) sum += shares[t * (kCells + kApart) + c];
    points[c] = sum;
  }
  return true;
}

// Puts every rank into its strip's list.
bool StripRun::fillStrips(WorkerTeam& team) {
  // The places of successive ranks lie anywhere in their columns, so each
  // is fetched this many ranks ahead.
  constexpr std::int64_t kAhead = 32;
  const std::int64_t n = tracer_.orderedCount();
  const bool filled = ranks_.fill(team, n, stripCount_, [this, n](std::int64_t r) {
    if (r + kAhead < n) __builtin_prefetch(&tracer_.place(tracer_.placeOfRank(r + kAhead)));
    return stripOf(tracer_.place(tracer_.placeOfRank(r)).y);
  });
  if (!filled) return false;
  for (std::int64_t s = 0; s < stripCount_; ++s) {
    Strip& strip = strips_[s];
    strip.cursor = ranks_.begin(s);
    publish(strip, strip.cursor.done() ? kNoRank : strip.cursor.rank);
  }
  return true;
}

void StripRun::resume() {
  const std::uint64_t cap = cap_.load(std::memory_order_relaxed);
  for (std::int64_t s = 0; s < stripCount_; ++s) {
    Strip& strip = strips_[s];
    if (strip.cursor.done() || strip.cursor.rank >= cap) strip.cursor = ranks_.seek(s, cap);
    publish(strip, firstActive(strip));
  }
  cap_.store(kNoRank, std::memory_order_relaxed);
  state_.store(generation_ << 2 | kRun, std::memory_order_release);
}

void StripRun::work(int thread) {
  const int worker = thread - 1;
  // The worker's run of strips.
  const std::int64_t first = stripCount_ * worker / workers_;
  const std::int64_t last = stripCount_ * (worker + 1) / workers_;
  std::uint64_t acknowledged = 0;  // the last generation parked in
  int idle = 0;
  for (;;) {
    const std::uint64_t state = state_.load(std::memory_order_acquire);
    if ((state & 3) == kEnd) return;
    if ((state & 3) == kPark) {
      if (state >> 2 != acknowledged) {
        acknowledged = state >> 2;
        acknowledged_.fetch_add(1, std::memory_order_release);
      }
      std::this_thread::yield();
      continue;
    }
    bool moved = false;
    for (std::int64_t s = first; s < last; ++s) moved |= advance(strips_[s], s, worker);
    if (moved) {
      idle = 0;
    } else if (++idle < idleRounds_) {
      relax();
    } else {
      std::this_thread::yield();
    }
  }
}

// One step of a strip, if its turn has come: renews its clock, or runs the
// chain its clock names. True when it did either. Its turn has come when its
// clock is below those of the two strips on either side (three for a chain
// in the wide band): then no chain of theirs can touch its band, nor start,
// and nothing farther away reaches it.
bool StripRun::advance(Strip& strip, std::int64_t s, int worker) {
  const std::uint64_t clock = strip.ownClock;
  if (clock == kNoRank || clock >= cap() || strip.log.behind(logBlocks_)) return false;
  if (!(clock < nearestClock(s, 1, strip.wide ? 3 : 2))) return false;
  jitter(worker + 1, StripOptions::Moment::turn);
  const std::uint64_t first = firstActive(strip);
  if (first != clock) {
    publish(strip, first);
    strip.wide = false;
    return true;
  }
  switch (runChain(strip, first, worker)) {
    case ChainEnd::logged:
      strip.wide = false;
      publish(strip, firstActive(strip));
      break;
    case ChainEnd::needsWideBand:
      strip.wide = true;
      wideChains_.fetch_add(1, std::memory_order_relaxed);
      break;
    case ChainEnd::failed: lowerCap(first); break;
  }
  return true;
}

// Runs the chain from the point of rank `rank` and logs it. Otherwise it
// leaves nothing changed: when it would leave the strip's band (it is then
// run again in the wide band), or the wide band, or memory runs out, or its
// start gathers nothing.
StripRun::ChainEnd StripRun::runChain(Strip& strip, std::uint64_t rank, int worker) {
  WordBuffer& chain = chains_[worker];
  chain.clear();
  if (!chain.reserve(1)) return ChainEnd::failed;
  chain.push(0);
  const IndexedPlace& start = tracer_.place(tracer_.placeOfRank(static_cast<std::int64_t>(rank)));
  double posX = start.x;
  double posY = start.y;
  GatherScratch scratch{rooms_[worker].data(), strip.lastColumn};
  const GatherBand& band = strip.wide ? strip.wideBand : strip.band;
  std::uint64_t gathers = 0;
  ChainEnd end = ChainEnd::logged;
  for (;;) {
    jitter(worker + 1,
           strip.wide ? StripOptions::Moment::wideGather : StripOptions::Moment::gather);
    double centroidX = 0.0;
    double centroidY = 0.0;
    const std::int64_t found = tracer_.gatherIn(scratch, &band, posX, posY, centroidX, centroidY);
    if (found == 0) break;
    if (found < 0 || !chain.reserve(gatherWords(static_cast<std::uint64_t>(found)))) {
      for (std::int64_t k = 0; k < found; ++k) {
        tracer_.reactivate(IndexedTracer::gatheredPlace(scratch, k));
      }
      end = found < 0 && !strip.wide ? ChainEnd::needsWideBand : ChainEnd::failed;
      break;
    }
    chain.push(std::bit_cast<std::uint64_t>(centroidX));
    chain.push(std::bit_cast<std::uint64_t>(centroidY));
    chain.push(static_cast<std::uint64_t>(found));
    for (std::int64_t k = 0; k < found; k += 2) {
      const auto low = static_cast<std::uint64_t>(IndexedTracer::gatheredPlace(scratch, k));
      const auto high =
          k + 1 < found ? static_cast<std::uint64_t>(IndexedTracer::gatheredPlace(scratch, k + 1))
                        : 0;
      chain.push(low | high << 32);
    }
    ++gathers;
    posX = centroidX;
    posY = centroidY;
  }
  strip.lastColumn = scratch.lastColumn;
  if (end == ChainEnd::logged) {
    chain.data()[0] = rank | gathers << 32;
    if (gathers > 0 && strip.log.append(chain.data(), chain.size())) return end;
    end = ChainEnd::failed;
  }
  undoGathers(tracer_, chain.data() + 1, gathers);
  return end;
}

}  // namespace orvidan

// The parallel sweep of strip_sweep.h: the strips' plan, the workers that run
// their chains, the logs between them and the replay on the calling thread.
#include "strip_sweep.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <thread>

#include "heap_array.h"
#include "rightmost_cursor.h"
#include "strip_ranks.h"

namespace orvidan {
namespace {

constexpr std::uint64_t kNoRank = std::numeric_limits<std::uint64_t>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A strip is at least this many candidate-box half heights tall, so that a
// chain can wander a few ellipses beyond its strip before it leaves its band:
// lower strips send more chains into interludes, taller ones leave fewer
// strips to run at once.
constexpr double kLeastStripHalfHeights = 16.0;
// At most this many strips a worker. Each worker takes a run of neighbouring
// strips, which share their places' cache lines, rather than strips dealt out
// in turn.
constexpr std::int64_t kStripsPerWorker = 8;
// Fields whose gathers take fewer points than this on average, as if spread
// evenly, are left to the indexed tracer alone: their chains are too short
// to pay for the replay (see kLeastPointsPerChain).
constexpr double kLeastPointsPerGather = 2.0;
// Strips and rows must be at least this many times the spacing of doubles
// near the field's largest Y (see plan()).
constexpr double kLeastUnits = 0x1p20;
// The places one gather of a strip may look at (the room of its scratch).
constexpr std::int64_t kGatherRoom = std::int64_t{1} << 18;
// Words of a log block, 8 KiB; a chain longer than that gets a block of its
// own. Blocks are small because what the logs and the workers' malloc arenas
// hold grows with their size, and larger ones gain no time.
constexpr std::int64_t kBlockWords = std::int64_t{1} << 10;

void relax() { __builtin_ia32_pause(); }

// Rounds over its strips a worker with nothing to do makes, pausing between
// them, before it starts to yield its CPU: a fraction of a millisecond while
// the team has a CPU a thread, because turns come every few microseconds and
// a worker inside sched_yield notices its turn late. The long spin costs no
// time when other processes take the CPUs: the replay then gives up on the
// strips (see StripReplay::starved). A team of more threads than CPUs (tests
// ask for them) yields after 64 rounds, so that the thread whose turn it is
// gets a CPU soon.
constexpr int kIdleRounds = 16384;
constexpr int kCrowdedIdleRounds = 64;

// A chain's record in its strip's log, in 64-bit words:
//   [0]          its start's rank in the low 32 bits, its gathers above
//   per gather:  the centroid's X and Y (their bits), the number of points
//                absorbed, then their places, two to a word, low half first
// A gather's length in words, from its count of places.
std::int64_t gatherWords(std::uint64_t places) {
  return 3 + static_cast<std::int64_t>((places + 1) / 2);
}
std::uint64_t placeAt(const std::uint64_t* places, std::uint64_t k) {
  return (places[k / 2] >> (32 * (k % 2))) & 0xffffffffU;
}

// Makes the places of `gathers` gathers of a record active again; returns
// the word after them.
const std::uint64_t* undoGathers(IndexedTracer& tracer, const std::uint64_t* gather,
                                 std::uint64_t gathers) {
  for (std::uint64_t g = 0; g < gathers; ++g) {
    const std::uint64_t count = gather[2];
    for (std::uint64_t k = 0; k < count; ++k) {
      tracer.reactivate(static_cast<std::int64_t>(placeAt(gather + 3, k)));
    }
    gather += gatherWords(count);
  }
  return gather;
}

// A growing buffer of words that reports exhausted memory instead of
// throwing.
class WordBuffer {
 public:
  void clear() { size_ = 0; }
  std::uint64_t* data() { return words_.data(); }
  std::int64_t size() const { return size_; }
  [[nodiscard]] bool reserve(std::int64_t more) {
    if (size_ + more <= words_.size()) return true;
    HeapArray<std::uint64_t> grown;
    if (!grown.allocate(std::max(2 * words_.size(), size_ + more + 256))) return false;
    std::copy(words_.data(), words_.data() + size_, grown.data());
    words_ = std::move(grown);
    return true;
  }
  // REQUIRES: room reserved.
  void push(std::uint64_t word) { words_[size_++] = word; }

 private:
  HeapArray<std::uint64_t> words_;
  std::int64_t size_ = 0;
};

// One strip's log: chains written by the strip's worker, read by the replay
// (one producer, one consumer). Blocks are linked as they fill; once read,
// a block of the usual size goes back to the producer for its next one, so
// a log holds what the replay has yet to read and a block or so more.
// Freed instead, a block would go to the malloc arena of the worker that
// made it, which keeps what it gets.
class ChainLog {
 public:
  ChainLog() = default;
  ChainLog(const ChainLog&) = delete;
  ChainLog& operator=(const ChainLog&) = delete;
  ~ChainLog() {
    while (head_ != nullptr) delete std::exchange(head_, head_->next.load());
    Block* spare = spare_.load();
    while (spare != nullptr) delete std::exchange(spare, spare->next.load());
  }

  [[nodiscard]] bool start() {
    head_ = tail_ = newBlock(kBlockWords);
    return head_ != nullptr;
  }

  // The producer: appends a whole record and makes it visible.
  [[nodiscard]] bool append(const std::uint64_t* words, std::int64_t n) {
    if (used_ + n <= tail_->capacity) {
      std::copy(words, words + n, tail_->words.data() + used_);
      used_ += n;
      tail_->committed.store(used_, std::memory_order_release);
      return true;
    }
    Block* block = n <= kBlockWords ? reuse() : nullptr;
    if (block == nullptr) block = newBlock(std::max(kBlockWords, n));
    if (block == nullptr) return false;
    std::copy(words, words + n, block->words.data());
    block->committed.store(n, std::memory_order_relaxed);
    tail_->next.store(block, std::memory_order_release);
    tail_ = block;
    ++blocksMade_;
    used_ = n;
    return true;
  }

  // The consumer: the first word of the oldest record not yet consumed, or
  // nullptr when every record written so far is consumed.
  const std::uint64_t* peek() {
    for (;;) {
      if (read_ < head_->committed.load(std::memory_order_acquire)) {
        return head_->words.data() + read_;
      }
      Block* next = head_->next.load(std::memory_order_acquire);
      if (next == nullptr) return nullptr;
      // Everything the block got was committed before the link.
      if (read_ < head_->committed.load(std::memory_order_acquire)) continue;
      handBack(std::exchange(head_, next));
      blocksFreed_.fetch_add(1, std::memory_order_release);
      read_ = 0;
    }
  }
  // REQUIRES: `words` words of the record peek() gave.
  void consume(std::int64_t words) { read_ += words; }

  // The producer: whether the replay has yet to read more than `blocks`
  // blocks of the log.
  bool behind(std::int64_t blocks) const {
    return blocksMade_ - blocksFreed_.load(std::memory_order_acquire) > blocks;
  }

 private:
  struct Block {
    std::atomic<Block*> next{nullptr};
    std::atomic<std::int64_t> committed{0};
    std::int64_t capacity = 0;
    HeapArray<std::uint64_t> words;
  };
  // The consumer: gives a block it has read back to the producer, or frees
  // it when it is larger than usual. The blocks handed back form a stack
  // that only the consumer pushes and only the producer pops, so a block
  // popped cannot come back while the pop is under way.
  void handBack(Block* block) {
    if (block->capacity != kBlockWords) {
      delete block;
      return;
    }
    Block* top = spare_.load(std::memory_order_relaxed);
    do {
      block->next.store(top, std::memory_order_relaxed);
    } while (!spare_.compare_exchange_weak(top, block, std::memory_order_release,
                                           std::memory_order_relaxed));
  }
  // The producer: a block handed back, emptied, or nullptr.
  Block* reuse() {
    Block* top = spare_.load(std::memory_order_acquire);
    while (top != nullptr &&
           !spare_.compare_exchange_weak(top, top->next.load(std::memory_order_relaxed),
                                         std::memory_order_acquire)) {
    }
    if (top != nullptr) top->next.store(nullptr, std::memory_order_relaxed);
    return top;
  }
  static Block* newBlock(std::int64_t words) {
    Block* block = new (std::nothrow) Block;
    if (block == nullptr) return nullptr;
    if (!block->words.allocate(words)) {
      delete block;
      return nullptr;
    }
    block->capacity = words;
    return block;
  }

  // The consumer's end, what it tells the producer, and the producer's end,
  // each on its own cache line: the producer asks behind() before every
  // chain, and on the consumer's line blocksFreed_ would be fetched again
  // after every record read.
  alignas(64) Block* head_ = nullptr;
  std::int64_t read_ = 0;
  alignas(64) std::atomic<std::int64_t> blocksFreed_{0};
  std::atomic<Block*> spare_{nullptr};
  alignas(64) Block* tail_ = nullptr;
  std::int64_t used_ = 0;
  std::int64_t blocksMade_ = 1;
};

// A strip: its published clock, what its worker keeps, and its log.
struct alignas(64) Strip {
  // The rank of its first active point as last published (a lower bound of
  // the start of its next chain), kNoRank when none is left.
  std::atomic<std::uint64_t> clock{kNoRank};
  // Its worker's alone: the same clock, the cursor into its ranks, where its
  // previous gather started and its band.
  alignas(64) std::uint64_t ownClock = kNoRank;
  StripRanks::Cursor cursor;
  std::int64_t lastColumn = 0;
  GatherBand band{};      // half of each neighbour
  GatherBand wideBand{};  // a neighbour and a half each way
  bool wide = false;      // its next chain needs the wide band
  ChainLog log;
};

// Everything one parallel sweep shares between its threads.
class StripRun {
 public:
  StripRun(IndexedTracer& tracer, const StripOptions& options, int workers)
      : tracer_(tracer),
        options_(options),
        workers_(workers),
        idleRounds_(workers < affinityCpuCount() ? kIdleRounds : kCrowdedIdleRounds) {}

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
  std::int64_t wideChains() const { return wideChains_.load(std::memory_order_relaxed); }

 private:
  std::int64_t stripOf(double y) const {
    if (stripCount_ == 1) return 0;
    const double at = (y - yLow_) / height_;
    return at < static_cast<double>(stripCount_ - 1) ? static_cast<std::int64_t>(at)
                                                     : stripCount_ - 1;
  }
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
  double yLow_ = 0.0;
  double height_ = 0.0;
  std::int64_t stripCount_ = 0;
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
  const double range = high - low;
  if (!std::isfinite(range)) return false;
  std::int64_t strips = options_.strips;
  if (strips == 0) {
    // Gathers of a point or two make chains too short to pay for the
    // replay; the field's density, as if uniform, tells them in advance.
    const double perGather =
        static_cast<double>(n) * 3.14159 * tracer_.rd() * halfHeight / (width * range);
    if (!(perGather >= kLeastPointsPerGather)) return false;
    const double fit = std::min(std::floor(range / (kLeastStripHalfHeights * halfHeight)),
                                static_cast<double>(kStripsPerWorker * workers_));
    if (!(fit >= static_cast<double>(2 * workers_))) return false;
    strips = static_cast<std::int64_t>(fit);
  }
  yLow_ = low;
  height_ = range / static_cast<double>(strips);
  stripCount_ = strips;
  // The bands' margins (an eighth of a strip) and the row of slack in the
  // bounds of what a gather touches must dwarf the rounding of Y near the
  // field's largest magnitude, or near 0 the spacing of subnormals: else
  // bands meant to be apart could meet.
  const double largest = std::max(std::fabs(low), std::fabs(high));
  const double unit = std::max(std::nextafter(largest, kInfinity) - largest,
                               std::numeric_limits<double>::denorm_min());
  if ((strips > 1 && !(height_ >= kLeastUnits * unit)) ||
      !(tracer_.leastRowHeight() >= kLeastUnits * unit)) {
    return false;
  }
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
  logBlocks_ = std::max<std::int64_t>(2, logWords / (strips * kBlockWords));
  const double margin = height_ / 8.0;
  for (std::int64_t s = 0; s < strips; ++s) {
    Strip& strip = strips_[s];
    if (!strip.log.start()) return false;
    const double at = static_cast<double>(s);
    strip.band.low = s == 0 ? -kInfinity : yLow_ + (at - 0.5) * height_ + margin;
    strip.band.high = s + 1 == strips ? kInfinity : yLow_ + (at + 1.5) * height_ - margin;
    strip.band.room = kGatherRoom;
    strip.wideBand.low = s <= 1 ? -kInfinity : yLow_ + (at - 1.5) * height_ + margin;
    strip.wideBand.high = s + 2 >= strips ? kInfinity : yLow_ + (at + 2.5) * height_ - margin;
    strip.wideBand.room = kGatherRoom;
  }
  return fillStrips(team);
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

// The replay: a tracer for sweepField() whose gathers and extent searches
// are read from the strips' logs in rank order, and which hands over to the
// indexed tracer itself once the logs run out below the cap.
class StripReplay final : public GatheredPoints {
 public:
  StripReplay(StripRun& run, IndexedTracer& tracer, bool mayGiveUpWaiting)
      : run_(run), tracer_(tracer), mayGiveUpWaiting_(mayGiveUpWaiting) {}

  // Takes the first extent search's answer (made before the workers start)
  // and the memory of the replay.
  [[nodiscard]] bool start() {
    started_ = Clock::now();
    tracer_.findExtent(firstMin_, firstMax_);
    if (!absorbedBits_.allocate((tracer_.orderedCount() + 63) / 64)) return false;
    std::fill(absorbedBits_.data(), absorbedBits_.data() + absorbedBits_.size(), 0);
    rightmost_.reset(tracer_.orderedCount(), [this](std::int64_t rank) { return xOfRank(rank); });
    return true;
  }

  bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex) {
    if (sequential_) return tracer_.findExtent(minIndex, maxIndex);
    if (first_) {
      first_ = false;
      minIndex = firstMin_;
      maxIndex = firstMax_;
      return true;
    }
    if (absorbed_ == tracer_.orderedCount()) return false;
    if (!nextChain()) {
      beginInterlude();
      return tracer_.findExtent(minIndex, maxIndex);
    }
    minIndex = tracer_.placeOfRank(static_cast<std::int64_t>(chain_[0] & 0xffffffffU));
    maxIndex = tracer_.placeOfRank(rightmost_.find(
        [this](std::int64_t rank) { return xOfRank(rank); },
        [this](std::int64_t rank) { return !absorbedAt(tracer_.placeOfRank(rank)); }));
    return true;
  }

  std::int64_t gather(double posX, double posY, double& centroidX, double& centroidY) {
    if (sequential_) return tracer_.gather(posX, posY, centroidX, centroidY);
    if (chain_ == nullptr && !interlude_ && !nextChain()) beginInterlude();
    if (interlude_) return gatherAlone(posX, posY, centroidX, centroidY);
    if (gathersLeft_ == 0) {
      // The chain's empty gather: its record is read.
      ChainLog& log = run_.strip(chainStrip_).log;
      log.consume(next_ - chain_);
      chain_ = nullptr;
      ++chainsReplayed_;
      if ((chainsReplayed_ == kJudgedAfterChains &&
           absorbed_ < kLeastPointsPerChain * chainsReplayed_) ||
          (chainsReplayed_ % kWaitJudgedEvery == 0 && starved())) {
        giveUp(static_cast<std::int64_t>(leftRank_));
      }
      return 0;
    }
    gatheredNow_ = next_;
    centroidX = std::bit_cast<double>(next_[0]);
    centroidY = std::bit_cast<double>(next_[1]);
    const std::uint64_t count = next_[2];
    for (std::uint64_t k = 0; k < count; ++k) markAbsorbed(placeAt(next_ + 3, k));
    absorbed_ += static_cast<std::int64_t>(count);
    next_ += gatherWords(count);
    --gathersLeft_;
    return static_cast<std::int64_t>(count);
  }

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
  void finish() {
    if (!sequential_ && !interlude_) {
      run_.park();
      if (chain_ != nullptr) {
        const std::uint64_t* end = undoGathers(tracer_, next_, gathersLeft_);
        run_.strip(chainStrip_).log.consume(end - chain_);
        chain_ = nullptr;
      }
      undoLogs();
    }
    run_.finish();
  }

  std::int64_t interludes() const { return interludes_; }
  bool gaveUp() const { return sequential_; }

 private:
  double xOfRank(std::int64_t rank) const { return tracer_.x(tracer_.placeOfRank(rank)); }
  bool absorbedAt(std::int64_t place) const {
    return ((absorbedBits_[place / 64] >> (place % 64)) & 1) != 0;
  }

  // Waits for the next chain: the one from the leftmost point the replayed
  // gathers left active, which its strip logs (every earlier chain of that
  // strip is replayed). False when that point is at or beyond the cap.
  // REQUIRES: some point is still active.
  bool nextChain() {
    while (absorbedAt(tracer_.placeOfRank(leftRank_))) ++leftRank_;
    const auto rank = static_cast<std::uint64_t>(leftRank_);
    const std::int64_t s = run_.stripOfRank(leftRank_);
    ChainLog& log = run_.strip(s).log;
    Clock::time_point since{};
    for (int waited = 0;; ++waited) {
      const std::uint64_t* record = log.peek();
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
        if (waited == kSpins) since = Clock::now();
        std::this_thread::yield();
      }
      run_.jitter(0, StripOptions::Moment::replayWait);
    }
  }

  // Whether the replay spends more of its time waiting for the workers than
  // the strips can make up for: the machine's CPUs are busy with others, so
  // a worker that holds up the rest waits its turn on a CPU.
  bool starved() const {
    const Clock::duration elapsed = Clock::now() - started_;
    return mayGiveUpWaiting_ && elapsed > kLeastJudgedTime && waiting_ * 4 > elapsed * 3;
  }

  // The logs ran out below the cap, at a chain that leaves its wide band:
  // the workers park, everything beyond the cap is undone, and the indexed
  // tracer runs that chain alone from the replayed state. The cap is the
  // least rank still active then.
  void beginInterlude() {
    const std::uint64_t cap = run_.cap();
    const Clock::time_point parking = Clock::now();
    run_.park();
    waiting_ += Clock::now() - parking;
    undoLogs();
    tracer_.resumeWith(absorbed_, static_cast<std::int64_t>(cap));
    interlude_ = true;
    ++interludes_;
  }

  // A gather of the interlude; its empty one ends it, and the workers go on
  // unless interludes come too often for the strips to pay.
  std::int64_t gatherAlone(double posX, double posY, double& centroidX, double& centroidY) {
    const std::int64_t found = tracer_.gather(posX, posY, centroidX, centroidY);
    for (std::int64_t k = 0; k < found; ++k)
      markAbsorbed(static_cast<std::uint64_t>(tracer_.gatheredPlace(k)));
    absorbed_ += found;
    if (found > 0) return found;
    interlude_ = false;
    if (interludes_ > kFreeInterludes && interludes_ * kChainsPerInterlude > chainsReplayed_) {
      run_.finish();
      sequential_ = true;
      return 0;
    }
    run_.resume();
    return 0;
  }

  // Leaves the rest of the sweep to the indexed tracer: at a chain's end,
  // every point below `firstActiveRank` absorbed.
  void giveUp(std::int64_t firstActiveRank) {
    run_.park();
    undoLogs();
    tracer_.resumeWith(absorbed_, firstActiveRank);
    run_.finish();
    sequential_ = true;
  }

  void markAbsorbed(std::uint64_t place) {
    absorbedBits_[static_cast<std::int64_t>(place / 64)] |= std::uint64_t{1} << (place % 64);
  }

  void undoLogs() {
    for (std::int64_t s = 0; s < run_.strips(); ++s) {
      ChainLog& log = run_.strip(s).log;
      while (const std::uint64_t* record = log.peek()) {
        log.consume(undoGathers(tracer_, record + 1, record[0] >> 32) - record);
      }
    }
  }

  StripRun& run_;
  IndexedTracer& tracer_;
  // Interludes are free up to this many; beyond, the strips go on while
  // they come no more often than one in this many chains.
  static constexpr std::int64_t kFreeInterludes = 16;
  static constexpr std::int64_t kChainsPerInterlude = 64;
  // Chains of a few points cost the replay more than the indexed tracer
  // takes to make them: once this many are replayed, the strips give up
  // unless they absorbed this many points a chain.
  static constexpr std::int64_t kJudgedAfterChains = 4096;
  static constexpr std::int64_t kLeastPointsPerChain = 6;
  // Spins before the replay yields its CPU while it waits; how often (in
  // chains) and after how long a sweep its waiting is judged. A replay that
  // has waited three quarters of at least 100 ms has lost the CPUs to other
  // processes, and the strips would then run far slower than the indexed
  // tracer alone; on an idle machine it waits far less, though up to half
  // of its first 100 ms.
  using Clock = std::chrono::steady_clock;
  static constexpr int kSpins = 64;
  static constexpr std::int64_t kWaitJudgedEvery = 256;
  static constexpr Clock::duration kLeastJudgedTime = std::chrono::milliseconds(100);

  bool sequential_ = false;  // the strips gave up: the indexed tracer sweeps on alone
  bool interlude_ = false;   // the indexed tracer runs one chain alone
  std::int64_t interludes_ = 0;
  std::int64_t chainsReplayed_ = 0;
  bool first_ = true;
  bool mayGiveUpWaiting_;
  Clock::time_point started_{};
  Clock::duration waiting_{};  // spent waiting for the workers beyond a few spins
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

}  // namespace

bool sweepInStrips(IndexedTracer& tracer, SweepObserver& observer, WorkerTeam& team,
                   SweepOutcome& outcome, const StripOptions& options) {
  const int workers = team.size() - 1;
  if (workers < (options.strips == 0 ? 3 : 2)) return false;
  StripRun run(tracer, options, workers);
  if (!run.plan(team)) return false;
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
    *options.stats =
        StripStats{run.strips(), run.wideChains(), replay.interludes(), replay.gaveUp()};
  }
  if (failure) std::rethrow_exception(failure);
  return true;
}

}  // namespace orvidan

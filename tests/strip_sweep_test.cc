// The sweep in strips against the sweep on one thread: every record bit for
// bit with its progress, the outcome and every flag afterwards, over fields
// that make its rarer paths happen (chains leaving their band, interludes,
// giving up), at several thread and strip counts, with and without random
// delays that shuffle the schedule, and with an observer that stops or
// throws. Run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "chain_fields.h"
#include "indexed_tracer.h"
#include "orvidan/trace.h"
#include "same_trace.h"
#include "schedule_shuffle.h"
#include "strip_sweep.h"
#include "trace_run.h"

namespace orvidan {
namespace {

using testing::Point;
using testing::sameBits;
using testing::shuffleSchedule;

struct Record {
  double x;
  double y;
  std::int64_t gathered;
  SweepProgress progress;
};

// Keeps everything the sweep reports; stops it, or throws, at a record.
class RecordingObserver final : public SweepObserver {
 public:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  explicit RecordingObserver(std::int64_t stopAt = kNever, std::int64_t throwAt = kNever)
      : stopAt_(stopAt), throwAt_(throwAt) {}

  bool limits(double minX, double maxX) override {
    minX_ = minX;
    maxX_ = maxX;
    return stopAt_ != -1;
  }
  bool record(double x, double y, std::int64_t gathered, const SweepProgress& progress) override {
    const auto made = static_cast<std::int64_t>(records_.size());
    if (made == throwAt_) throw std::runtime_error("refused");
    for (std::int64_t k = 0; k < gathered; ++k) absorbedBy_.push_back(gathered_->fileIndex(k));
    if (made == stopAt_) return false;
    records_.push_back(Record{x, y, gathered, progress});
    return true;
  }
  void gatheredFrom(const GatheredPoints& gathered) override { gathered_ = &gathered; }

  double minX_ = 0.0;
  double maxX_ = 0.0;
  std::vector<Record> records_;
  std::vector<std::uint32_t> absorbedBy_;  // every record's points, in file order

 private:
  const GatheredPoints* gathered_ = nullptr;
  std::int64_t stopAt_;
  std::int64_t throwAt_;
};

struct Field {
  std::string name;
  std::vector<Point> points;
  double rd;
  double cyd;
};

Field uniform(std::uint64_t seed, int points, double cyd) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Field field{"uniform " + std::to_string(seed), {}, 0.0, cyd};
  for (int i = 0; i < points; ++i) field.points.emplace_back(unit(random), unit(random));
  // About five points a gather.
  field.rd = std::sqrt(5.0 * cyd / (3.14159 * points));
  return field;
}

// Survey lines along Y: chains follow them far beyond any band.
Field tracks(std::uint64_t seed, int points) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Field field{"tracks " + std::to_string(seed), {}, 0.01, 1.0};
  for (int i = 0; i < points; ++i) {
    field.points.emplace_back(static_cast<double>(random() % 7) / 7 + 0.001 * unit(random),
                              unit(random));
  }
  return field;
}

// A grid: runs of equal X and equal Y, ties everywhere, and duplicates.
Field grid(int side) {
  Field field{"grid " + std::to_string(side), {}, 1.0, 0.5};
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      field.points.emplace_back(i, j);
      if ((i * side + j) % 5 == 0) field.points.emplace_back(i, j);
    }
  }
  return field;
}

Field clusters(std::uint64_t seed, int points) {
  return Field{"clusters " + std::to_string(seed), testing::chainField(seed, points), 1.5, 0.5};
}

struct Sweep {
  RecordingObserver observer;
  SweepOutcome outcome;
  std::vector<std::int32_t> flags;
};

void build(IndexedTracer& tracer, const Field& field, WorkerTeam* team) {
  const testing::FieldArrays arrays(field.points);
  ASSERT_EQ(tracer.build(arrays.xs, arrays.ys, field.rd, field.cyd, nullptr, team), Status::ok);
}

void sequentialSweep(const Field& field, Sweep& sweep) {
  IndexedTracer tracer;
  build(tracer, field, nullptr);
  const GatheredBy<IndexedTracer> gathered(tracer);
  sweep.observer.gatheredFrom(gathered);
  sweep.outcome = sweepField(tracer, sweep.observer);
  sweep.flags.assign(tracer.flags().begin(), tracer.flags().end());
}

// Runs the strips; false when they declined the field.
bool stripSweep(const Field& field, int threads, const StripOptions& options, Sweep& sweep) {
  IndexedTracer tracer;
  WorkerTeam team(threads);
  build(tracer, field, &team);
  if (!sweepInStrips(tracer, sweep.observer, team, sweep.outcome, options)) return false;
  sweep.flags.assign(tracer.flags().begin(), tracer.flags().end());
  return true;
}

void expectSame(const Sweep& want, const Sweep& got, const std::string& what) {
  EXPECT_TRUE(sameBits(got.observer.minX_, want.observer.minX_)) << what;
  EXPECT_TRUE(sameBits(got.observer.maxX_, want.observer.maxX_)) << what;
  ASSERT_EQ(got.observer.records_.size(), want.observer.records_.size()) << what;
  for (std::size_t i = 0; i < want.observer.records_.size(); ++i) {
    const Record& w = want.observer.records_[i];
    const Record& g = got.observer.records_[i];
    ASSERT_TRUE(sameBits(g.x, w.x) && sameBits(g.y, w.y)) << what << ", record " << i;
    ASSERT_EQ(g.gathered, w.gathered) << what << ", record " << i;
    ASSERT_EQ(g.progress.absorbed, w.progress.absorbed) << what << ", record " << i;
    ASSERT_EQ(g.progress.islets, w.progress.islets) << what << ", record " << i;
    ASSERT_EQ(g.progress.chain, w.progress.chain) << what << ", record " << i;
    ASSERT_EQ(g.progress.chainBegins, w.progress.chainBegins) << what << ", record " << i;
  }
  const SweepOutcome& wo = want.outcome;
  const SweepOutcome& go = got.outcome;
  EXPECT_EQ(go.recordsMade, wo.recordsMade) << what;
  EXPECT_EQ(go.progress.islets, wo.progress.islets) << what;
  EXPECT_EQ(go.progress.absorbed, wo.progress.absorbed) << what;
  EXPECT_EQ(go.stopped, wo.stopped) << what;
  EXPECT_EQ(go.noActivePoint, wo.noActivePoint) << what;
  EXPECT_EQ(go.ungatherable, wo.ungatherable) << what;
  EXPECT_EQ(go.intervalLeft, wo.intervalLeft) << what;
  EXPECT_TRUE(sameBits(go.intervalFrom, wo.intervalFrom)) << what;
  EXPECT_TRUE(sameBits(go.intervalTo, wo.intervalTo)) << what;
  EXPECT_TRUE(got.flags == want.flags) << what << ": the flags differ";
  EXPECT_TRUE(got.observer.absorbedBy_ == want.observer.absorbedBy_)
      << what << ": the records' points differ";
}

// So sparse for its radius that chains take a point or two: the strips give
// up once they have seen enough of them.
Field sparse(std::uint64_t seed, int points) {
  Field field = uniform(seed, points, 1.0);
  field.name = "sparse " + std::to_string(seed);
  field.rd /= 3;
  return field;
}

std::vector<Field> fields() {
  return {uniform(1, 4000, 0.2),
          uniform(2, 3000, 1.0),
          uniform(3, 2500, 5.0),
          tracks(4, 3000),
          grid(50),
          clusters(5, 3000),
          sparse(6, 12000)};
}

TEST(ParallelStrips, EveryScheduleGivesTheSequentialSweep) {
  StripStats total;
  int gaveUp = 0;
  int runs = 0;
  for (const Field& field : fields()) {
    Sweep want;
    sequentialSweep(field, want);
    ASSERT_GT(want.observer.records_.size(), 50U) << field.name;
    for (const int threads : {3, 4, 9}) {
      for (const std::int64_t strips : {1, 2, 5, 12, 40}) {
        for (const bool shuffled : {false, true}) {
          StripStats stats;
          StripOptions options;
          options.strips = strips;
          options.jitter = shuffled ? shuffleSchedule : nullptr;
          options.stats = &stats;
          Sweep got;
          const std::string what = field.name + ", " + std::to_string(threads) + " threads, " +
                                   std::to_string(strips) + " strips" +
                                   (shuffled ? ", shuffled" : "");
          ASSERT_TRUE(stripSweep(field, threads, options, got)) << what;
          expectSame(want, got, what);
          total.wideChains += stats.wideChains;
          total.interludes += stats.interludes;
          gaveUp += stats.gaveUp;
          ++runs;
        }
      }
    }
  }
  // The table reaches every way a chain can go.
  EXPECT_GT(total.wideChains, 0);
  EXPECT_GT(total.interludes, 0);
  EXPECT_GT(gaveUp, 0);
  EXPECT_LT(gaveUp, runs);
}

// Chains along survey lines cross strips: their wide-band chains, held half
// done, meet those of the strips two and three away, which must wait.
TEST(ParallelStrips, ChainsInTheWideBandHeldHalfDoneAreNeverOvertaken) {
  for (std::uint64_t seed = 100; seed < 112; ++seed) {
    const Field field = tracks(seed, 3000);
    Sweep want;
    sequentialSweep(field, want);
    for (const std::int64_t strips : {6, 8, 10}) {
      StripOptions options;
      options.strips = strips;
      options.jitter = shuffleSchedule;
      Sweep got;
      const std::string what = field.name + ", " + std::to_string(strips) + " strips";
      ASSERT_TRUE(stripSweep(field, 8, options, got)) << what;
      expectSame(want, got, what);
    }
  }
}

// Workers held back at every gather, as on a machine whose CPUs are busy
// with other work: a replay that waits half its time gives up, and the
// indexed tracer finishes the same sweep.
void slowWorkers(int thread, StripOptions::Moment moment) {
  if (thread > 0 && moment != StripOptions::Moment::turn) {
    std::this_thread::sleep_for(std::chrono::microseconds(30));
  }
}

TEST(ParallelStrips, AReplayKeptWaitingLeavesTheRestToTheIndexedTracer) {
  const Field field = uniform(16, 80000, 0.2);
  Sweep want;
  sequentialSweep(field, want);
  for (const bool slow : {false, true}) {
    StripStats stats;
    StripOptions options;
    options.jitter = slow ? slowWorkers : nullptr;
    options.stats = &stats;
    Sweep got;
    ASSERT_TRUE(stripSweep(field, 4, options, got));
    expectSame(want, got, slow ? "slow workers" : "workers at full speed");
    // At full speed the strips keep the sweep (on an idle machine; a loaded
    // one may make them give up too, which changes nothing but the time).
    if (slow) {
      EXPECT_TRUE(stats.gaveUp);
    }
  }
}

// Through the library's entry point: labels and restarts too, on a field
// tall enough for the strips to take it at every count of threads tried.
TEST(ParallelStrips, TheLibrarysTraceGivesTheSameLabelsAtEveryThreadCount) {
  Field field = uniform(17, 300000, 0.2);
  for (Point& point : field.points) point.second *= 8;
  field.rd *= std::sqrt(8.0);
  const testing::FieldArrays arrays(field.points);
  TraceOptions options = testing::everythingOnOneThread(field.rd, field.cyd);
  CentroidList want;
  const TraceSummary wanted = trace(arrays.xs, arrays.ys, options, want);
  ASSERT_EQ(wanted.status, Status::ok);
  for (const int threads : {4, 6, 16}) {
    options.threads = threads;
    CentroidList got;
    const TraceSummary summary = trace(arrays.xs, arrays.ys, options, got);
    SCOPED_TRACE(std::to_string(threads) + " threads");
    testing::expectSameTrace(summary, got, wanted, want);
  }
}

TEST(ParallelStrips, AStoppedSweepLeavesTheSequentialFlags) {
  const Field field = uniform(6, 4000, 0.2);
  for (const std::int64_t stopAt : {-1, 0, 1, 17, 600}) {
    Sweep want{RecordingObserver(stopAt), {}, {}};
    sequentialSweep(field, want);
    ASSERT_TRUE(want.outcome.stopped);
    StripOptions options;
    options.strips = 8;
    options.jitter = shuffleSchedule;
    Sweep got{RecordingObserver(stopAt), {}, {}};
    ASSERT_TRUE(stripSweep(field, 5, options, got));
    expectSame(want, got, "stopped at " + std::to_string(stopAt));
  }
}

TEST(ParallelStrips, AnObserversExceptionReachesTheCallerWithEveryThreadStopped) {
  const Field field = uniform(7, 4000, 0.2);
  for (const std::int64_t throwAt : {0, 40, 900}) {
    IndexedTracer tracer;
    WorkerTeam team(6);
    build(tracer, field, &team);
    RecordingObserver observer(RecordingObserver::kNever, throwAt);
    SweepOutcome outcome;
    StripOptions options;
    options.strips = 10;
    EXPECT_THROW(sweepInStrips(tracer, observer, team, outcome, options), std::runtime_error);
    EXPECT_EQ(static_cast<std::int64_t>(observer.records_.size()), throwAt);
    // The team still serves.
    int shares = 0;
    std::mutex mutex;
    team.run([&](int) {
      const std::lock_guard<std::mutex> lock(mutex);
      ++shares;
    });
    EXPECT_EQ(shares, team.size());
  }
}

// A column whose Y range is too small for a scale of its rows (subnormal
// here: 1 / range overflows) keeps a banded gather inside its band: the
// gather from the lowest point, whose ellipse holds the top one, refuses.
// Taken, it absorbed the top strip's first point under that strip's worker,
// and the replay waited for that strip's chain for ever.
TEST(ParallelStrips, AColumnWithoutARowScaleKeepsGathersInTheirBand) {
  const Field field{"subnormal column",
                    {{0, 3.47328271065196e-310},
                     {3.47328271065196e-310, 0},
                     {2.070238e-317, 2.070238e-317},
                     {2.0722615e-317, 5.304989477e-315}},
                    1.0,
                    1.0};
  IndexedTracer tracer;
  build(tracer, field, nullptr);
  std::vector<std::uint64_t> room(16);
  GatherScratch scratch{room.data(), 0};
  const GatherBand band{-std::numeric_limits<double>::infinity(), 1e-310, 16};
  double x = 0;
  double y = 0;
  EXPECT_EQ(tracer.gatherIn(scratch, &band, 3.47328271065196e-310, 0, x, y), -1);
  Sweep want;
  sequentialSweep(field, want);
  for (int run = 0; run < 20; ++run) {
    StripOptions options;
    options.strips = 5;
    Sweep got;
    ASSERT_TRUE(stripSweep(field, 3, options, got));
    expectSame(want, got, "run " + std::to_string(run));
  }
}

TEST(ParallelStrips, DeclinesWhatItCannotSweepExactly) {
  struct Case {
    std::string what;
    Field field;
    int threads;
  };
  Field nan = uniform(8, 3000, 0.2);
  nan.points[1234].second = std::numeric_limits<double>::quiet_NaN();
  Field infinite = uniform(9, 3000, 0.2);
  infinite.points[99].first = std::numeric_limits<double>::infinity();
  Field strip = uniform(10, 3000, 0.2);
  strip.cyd = 0.0;
  Field huge = uniform(11, 3000, 0.2);
  huge.points[5].second = std::numeric_limits<double>::max();
  huge.points[6].second = -std::numeric_limits<double>::max();
  // Twelve points a few subnormals apart under a box many times taller than
  // the field: strips this thin would let bands meant to be apart meet.
  constexpr double kLeast = std::numeric_limits<double>::denorm_min();
  Field subnormal{"", {}, 5 * kLeast, 1e-300};
  for (const auto& [x, y] : {std::pair{6, -18}, {-3, -8}, {17, 12}, {-14, 11}, {12, -2},
                             {11, -10}, {-6, -19}, {17, -18}, {4, 10}, {-14, 18}, {-20, 3},
                             {17, 3}}) {
    subnormal.points.emplace_back(x * kLeast, y * kLeast);
  }
  const Case cases[] = {
      {"two threads", uniform(12, 3000, 0.2), 2},
      {"a NaN Y", nan, 4},
      {"an infinite X", infinite, 4},
      {"cyd 0", strip, 4},
      {"a Y range that overflows", huge, 4},
      {"a subnormal field", subnormal, 4},
  };
  for (const Case& c : cases) {
    Sweep got;
    StripOptions options;
    options.strips = 6;
    EXPECT_FALSE(stripSweep(c.field, c.threads, options, got)) << c.what;
    EXPECT_TRUE(got.observer.records_.empty()) << c.what;
  }
  // Chosen alone, the strips take a field tall enough for two a worker whose
  // chains take a few points each on four threads, not on three, and decline
  // one too low, one whose chains take a point or two, one whose long chains
  // gather a point or two at a time (lines of points 0.55 rd apart), or one
  // no wider than rd (it ends with its first chain).
  Field tall = uniform(13, 80000, 0.2);
  tall.rd = 0.002;
  Sweep taken;
  EXPECT_TRUE(stripSweep(tall, 4, StripOptions{}, taken));
  Sweep onThree;
  EXPECT_FALSE(stripSweep(tall, 3, StripOptions{}, onThree));
  Field low = tall;
  low.rd = 0.01;
  Field sparse = tall;
  sparse.rd = 0.0002;
  Field beads{"beads", {}, 1.0, 1.0};
  for (int line = 0; line < 200; ++line) {
    for (int i = 0; i < 400; ++i) beads.points.emplace_back(0.55 * i + 0.01 * line, 3.0 * line);
  }
  Field narrow = tall;
  for (Point& point : narrow.points) point.first *= narrow.rd;
  for (const Field* declined : {&low, &sparse, &beads, &narrow}) {
    Sweep got;
    EXPECT_FALSE(stripSweep(*declined, 4, StripOptions{}, got)) << declined->rd;
  }
}

}  // namespace
}  // namespace orvidan

// The indexed tracer, its index built on one thread and on several, and its
// sweep in strips, against the reference sweep on thousands of random fields:
// every record bit for bit with the points it gathered, every statistic and
// the sweep's ending. The strips run, where they take the field, at strip
// counts drawn from its seed, on three threads and on nine, alone or with
// the schedule shuffled, and leave the flags of the sequential sweep; and the
// index built on disk, in slabs of a few leaves. Each field comes from a
// seed; a failure names the family and the seed, and
//   orvidan_unit_tests --gtest_filter='Differential*' with ORVIDAN_DIFF_SEED=N
// (and ORVIDAN_DIFF_POINTS=M for the larger fields) replays that one field.
// Under ThreadSanitizer, which makes every run of the strips many times
// slower, the strips run on one field in kStripEveryUnderTsan.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "disk_index_build.h"
#include "hang_watchdog.h"
#include "trace_run.h"
#include "indexed_tracer.h"
#include "reference_tracer.h"
#include "schedule_shuffle.h"
#include "strip_sweep.h"
#include "survey_shapes.h"

namespace orvidan {
namespace {

using testing::Point;
using Field = testing::SurveyField;

class FieldMaker {
 public:
  FieldMaker(std::uint64_t seed, std::int64_t largest) : random_(seed), largest_(largest) {}

  double unit() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }
  std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(n)); }
  bool chance(double p) { return unit() < p; }
  std::int64_t size() { return 1 + below(chance(0.1) ? 8 : largest_); }

  // A radius for about `perGather` points in an area of `area` with n points.
  double radiusFor(double area, std::int64_t n, double cyd, double perGather) {
    const double stretch = cyd > 0 ? 1.0 / cyd : 1.0;
    return std::sqrt(area * perGather / (3.14159 * static_cast<double>(n) * stretch));
  }
  double someCyd() {
    const double choices[] = {1.0, 0.2, 0.5, 2.0, 5.0, 0.0, 1e-3, 1e3};
    return choices[below(8)];
  }

  Field uniform() {
    Field f;
    const std::int64_t n = size();
    f.cyd = someCyd();
    for (std::int64_t i = 0; i < n; ++i) f.points.emplace_back(10 * unit(), 10 * unit());
    f.rd = radiusFor(100, n, f.cyd, 1 + 20 * unit());
    return f;
  }
  Field clustered() {
    Field f;
    const std::int64_t n = size();
    f.cyd = someCyd();
    const std::int64_t clusters = 1 + below(6);
    std::vector<Point> centres;
    for (std::int64_t c = 0; c < clusters; ++c) centres.emplace_back(100 * unit(), 100 * unit());
    for (std::int64_t i = 0; i < n; ++i) {
      const Point& c = centres[static_cast<std::size_t>(below(clusters))];
      f.points.emplace_back(c.first + unit() - 0.5, c.second + unit() - 0.5);
    }
    // Mostly a few points a gather inside a cluster, sometimes whole clusters.
    f.rd = chance(0.2) ? 50 * unit() : radiusFor(static_cast<double>(clusters), n, f.cyd, 1 + 10 * unit());
    return f;
  }
  Field surveyLines() {
    Field f;
    const std::int64_t n = size();
    f.cyd = someCyd();
    const bool vertical = chance(0.5);
    for (std::int64_t i = 0; i < n; ++i) {
      const double along = 20 * unit();
      const double line = static_cast<double>(below(5)) * 2 + 0.01 * unit();
      f.points.push_back(vertical ? Point{line, along} : Point{along, line});
    }
    f.rd = 0.1 + unit();
    return f;
  }
  // Integer points with integer radii: many distances equal rd exactly.
  Field lattice() {
    Field f;
    const std::int64_t n = size();
    const double cyds[] = {1.0, 0.5, 2.0, 0.25, 0.0};
    f.cyd = cyds[below(5)];
    for (std::int64_t i = 0; i < n; ++i) {
      f.points.emplace_back(static_cast<double>(below(12)), static_cast<double>(below(12)));
    }
    f.rd = static_cast<double>(below(4));
    return f;
  }
  Field duplicates() {
    Field f;
    const std::int64_t n = size();
    f.cyd = someCyd();
    const double values[] = {0.1, 0.2, 0.3, -0.0, 0.0, 1.0};
    for (std::int64_t i = 0; i < n; ++i) f.points.emplace_back(values[below(6)], values[below(6)]);
    f.rd = chance(0.3) ? 0.0 : 0.1 * static_cast<double>(below(4));
    return f;
  }
  // Coordinates far from the origin with radii near their spacing.
  Field largeOffsets() {
    Field f;
    const std::int64_t n = size();
    f.cyd = someCyd();
    const double offset = chance(0.5) ? 1e15 : -3e12;
    const double step = offset * 0x1p-52;  // a few units in the last place
    for (std::int64_t i = 0; i < n; ++i) {
      f.points.emplace_back(offset + step * static_cast<double>(below(40)),
                            offset + step * static_cast<double>(below(40)));
    }
    f.rd = chance(0.3) ? 1e-9 : std::fabs(step) * static_cast<double>(below(6));
    return f;
  }
  // Every point on one vertical line: a single column of all the places.
  Field verticalLine() {
    Field f;
    const std::int64_t n = size();
    const double cyds[] = {0.2, 1.0, 5.0, 0.0};
    f.cyd = cyds[below(4)];
    for (std::int64_t i = 0; i < n; ++i) f.points.emplace_back(0.5, 10 * unit());
    // A few points a gather along the line, whatever its length.
    f.rd = (f.cyd > 0 ? f.cyd : 1.0) * (1 + 20 * unit()) / static_cast<double>(n);
    return f;
  }
  Field extremeSettings() {
    Field f = uniform();
    const double rds[] = {0.0, 1e-300, 1e300, 5e-324};
    const double cyds[] = {0.0, 1e300, 1e-300, 1.0};
    f.rd = chance(0.5) ? rds[below(4)] : f.rd;
    f.cyd = cyds[below(4)];
    return f;
  }
  Field hugeCoordinates() {
    Field f;
    const std::int64_t n = size();
    f.cyd = someCyd();
    for (std::int64_t i = 0; i < n; ++i) {
      f.points.emplace_back(1.7e308 * (2 * unit() - 1), 1.7e308 * (2 * unit() - 1));
    }
    f.rd = chance(0.5) ? 1e308 : 1e307;
    return f;
  }
  // A value spread evenly over the exponents of [low, high] (0 < low < high).
  double logUniform(double low, double high) {
    return std::exp(std::log(low) + unit() * (std::log(high) - std::log(low)));
  }
  double edgeCyd() { return logUniform(5e-324, 1e-150); }

  // Y within a few units in the last place of +-DBL_MAX, of both signs, so
  // that posY - y overflows in double but not in double-extended; a cyd small
  // enough to bring such differences back within rd, and rd / cyd beyond
  // DBL_MAX. X near the origin within rd, or every X at -DBL_MAX.
  Field nearLargest() {
    Field f;
    const std::int64_t n = size();
    f.cyd = edgeCyd();
    f.rd = logUniform(1e-140, 1e140);
    const bool xAtEdge = chance(0.3);
    for (std::int64_t i = 0; i < n; ++i) {
      double y = kLargest;
      for (std::int64_t k = below(4); k > 0; --k) y = std::nextafter(y, 0.0);
      const double x = xAtEdge ? -kLargest : f.rd * 0.5 * static_cast<double>(below(5) - 2);
      f.points.emplace_back(x, chance(0.5) ? y : -y);
    }
    return f;
  }
  // Y over the whole double range and a cyd that brings the differences of
  // about DBL_MAX to about rd: the ellipse cuts through the field where the
  // differences overflow in double.
  Field overflowingDifferences() {
    Field f;
    const std::int64_t n = size();
    f.cyd = edgeCyd();
    f.rd = f.cyd * 1.7e308 * (0.2 + 2 * unit());
    for (std::int64_t i = 0; i < n; ++i) {
      f.points.emplace_back(f.rd * (4 * unit() - 2), kLargest * (2 * unit() - 1));
    }
    return f;
  }
  // rd at and next to the ends of the quick test's range, on a lattice scaled
  // to rd (distances on the ellipse up to roundings) or a uniform field; at the
  // upper end also with Y differences that overflow.
  Field quickRangeEdges() {
    Field f;
    const std::int64_t n = size();
    const double ends[] = {1e-140, 1e140};
    const double end = ends[below(2)];
    const double nearby[] = {end, std::nextafter(end, 0.0), std::nextafter(end, kLargest)};
    f.rd = nearby[below(3)];
    const double cyds[] = {1.0, 0.5, 2.0, 0.25};
    f.cyd = cyds[below(4)];
    const std::int64_t variant = below(3);
    const double step = f.rd / static_cast<double>(1 + below(3));
    for (std::int64_t i = 0; i < n; ++i) {
      if (variant == 0) {
        f.points.emplace_back(step * static_cast<double>(below(12)),
                              step * static_cast<double>(below(12)));
      } else if (variant == 1) {
        f.points.emplace_back(f.rd * 10 * unit(), f.rd * 10 * unit());
      } else {
        f.points.emplace_back(f.rd * (2 * unit() - 1), kLargest * (2 * unit() - 1));
      }
    }
    // At the lower end no cyd brings such differences within rd.
    if (variant == 2) f.cyd = end > 1 ? f.rd / 1.7e308 * (0.2 + 2 * unit()) : kLeast;
    return f;
  }
  // Subnormal coordinates, alone or beside small normal ones, with subnormal
  // or small normal radii: between subnormals every difference is exact,
  // beside a normal coordinate double-extended rounds the subnormal part away,
  // which can put a point just beyond rd on the ellipse.
  Field subnormal() {
    Field f;
    const std::int64_t n = size();
    const double cyds[] = {1.0, 0.5, 2.0, 3.0, 1e300, 1e-300};
    f.cyd = cyds[below(6)];
    const bool withNormal = chance(0.5);
    const double rds[] = {0.0, kLeast, 2 * kLeast, 5 * kLeast, 0x1p-1022, 0.25, 1.0};
    f.rd = rds[below(withNormal ? 7 : 4)];
    for (std::int64_t i = 0; i < n; ++i) {
      auto coordinate = [&] {
        const double tiny = kLeast * static_cast<double>(below(41) - 20);
        return withNormal && chance(0.5) ? 0.25 * static_cast<double>(below(8)) + tiny : tiny;
      };
      const double x = coordinate();
      f.points.emplace_back(x, coordinate());
    }
    return f;
  }

  // Any field with some coordinates replaced by NaN, infinities or -0.0.
  Field salted(Field f) {
    const double salt[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), -0.0};
    const std::int64_t n = static_cast<std::int64_t>(f.points.size());
    const std::int64_t grains = 1 + below(std::max<std::int64_t>(1, n / 10));
    for (std::int64_t g = 0; g < grains; ++g) {
      Point& p = f.points[static_cast<std::size_t>(below(n))];
      (chance(0.5) ? p.first : p.second) = salt[below(4)];
    }
    return f;
  }

 private:
  static constexpr double kLargest = std::numeric_limits<double>::max();
  static constexpr double kLeast = std::numeric_limits<double>::denorm_min();

  std::mt19937_64 random_;
  std::int64_t largest_;
};

const char* const kFamilies[] = {"uniform",          "clustered",          "survey lines",
                                 "lattice",          "duplicates",         "large offsets",
                                 "extreme settings", "huge coordinates",   "vertical line",
                                 "near the largest", "overflowing differences",
                                 "quick range edges", "subnormal"};
constexpr std::uint64_t kFamilyCount = std::size(kFamilies);

// Fields of up to `largest` points; a larger size reaches the parts of the
// index that only big fields use (several buckets, columns beyond the spare
// room of the build).
Field makeField(std::uint64_t seed, std::int64_t largest) {
  FieldMaker maker(seed, largest);
  Field f;
  switch (seed % kFamilyCount) {
    case 0: f = maker.uniform(); break;
    case 1: f = maker.clustered(); break;
    case 2: f = maker.surveyLines(); break;
    case 3: f = maker.lattice(); break;
    case 4: f = maker.duplicates(); break;
    case 5: f = maker.largeOffsets(); break;
    case 6: f = maker.extremeSettings(); break;
    case 7: f = maker.hugeCoordinates(); break;
    case 8: f = maker.verticalLine(); break;
    case 9: f = maker.nearLargest(); break;
    case 10: f = maker.overflowingDifferences(); break;
    case 11: f = maker.quickRangeEdges(); break;
    default: f = maker.subnormal(); break;
  }
  return (seed / kFamilyCount) % 4 == 3 ? maker.salted(f) : f;
}

// Compares the two traces of one field; returns false after reporting.
bool sameTrace(const testing::TraceRun& want, const testing::TraceRun& got) {
  using testing::sameBits;
  EXPECT_EQ(got.buildResult, Status::ok);
  EXPECT_TRUE(sameBits(want.minX, got.minX) && sameBits(want.maxX, got.maxX)) << "X-limits";
  EXPECT_EQ(want.records.size(), got.records.size()) << "records";
  const std::size_t common = std::min(want.records.size(), got.records.size());
  std::size_t firstDifference = common;
  for (std::size_t i = 0; i < common && firstDifference == common; ++i) {
    if (!sameBits(want.records[i].first, got.records[i].first) ||
        !sameBits(want.records[i].second, got.records[i].second)) {
      firstDifference = i;
    }
  }
  EXPECT_EQ(firstDifference, common) << "first differing record";
  EXPECT_TRUE(want.gathered == got.gathered) << "points gathered by the records";
  EXPECT_EQ(want.outcome.recordsMade, got.outcome.recordsMade) << "records made";
  EXPECT_EQ(want.untraced, got.untraced) << "untraced";
  EXPECT_EQ(want.outcome.progress.islets, got.outcome.progress.islets) << "islets";
  EXPECT_EQ(want.outcome.progress.absorbed, got.outcome.progress.absorbed) << "absorbed";
  EXPECT_EQ(want.outcome.stopped, got.outcome.stopped) << "stopped";
  EXPECT_EQ(want.outcome.noActivePoint, got.outcome.noActivePoint) << "no active point";
  EXPECT_EQ(want.outcome.ungatherable, got.outcome.ungatherable) << "ungatherable";
  EXPECT_EQ(want.outcome.intervalLeft, got.outcome.intervalLeft) << "interval";
  EXPECT_TRUE(sameBits(want.outcome.intervalFrom, got.outcome.intervalFrom) &&
              sameBits(want.outcome.intervalTo, got.outcome.intervalTo))
      << "interval bounds";
  return !::testing::Test::HasFailure();
}

#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderTsan = true;
#elif defined(__has_feature)
constexpr bool kUnderTsan = __has_feature(thread_sanitizer);
#else
constexpr bool kUnderTsan = false;
#endif
constexpr std::uint64_t kStripEveryUnderTsan = 8;

// What the strips did over a test's fields.
struct StripTally {
  std::int64_t runs = 0;
  std::int64_t declined = 0;
  std::int64_t wideChains = 0;
  std::int64_t interludes = 0;
};

std::string fieldName(std::uint64_t seed, std::int64_t largest) {
  return "family " + std::string(kFamilies[seed % kFamilyCount]) + ", seed " +
         std::to_string(seed) + ", up to " + std::to_string(largest) +
         " points (replay with ORVIDAN_DIFF_SEED=" + std::to_string(seed) +
         " ORVIDAN_DIFF_POINTS=" + std::to_string(largest) + ")";
}

// The sweep in strips on a team of three threads (two strip workers) and one
// of nine, each at a strip count drawn from the seed, alone or with the
// schedule shuffled as the seed says; against the reference and, for the
// flags, the sequential sweep of the indexed tracer. A field the strips
// decline must be left as it was, with nothing reported.
void compareStrips(std::uint64_t seed, std::int64_t largest, const Field& f,
                   const testing::TraceRun& want, const testing::TraceRun& sequential,
                   StripTally& tally) {
  static WorkerTeam three(3);
  static WorkerTeam nine(9);
  static testing::HangWatchdog watchdog;
  constexpr std::int64_t kStripCounts[] = {1, 2, 3, 5, 9, 17};
  std::mt19937_64 draw(seed ^ 0x5eed5171b5ULL);
  const testing::FieldArrays arrays(f.points);
  for (WorkerTeam* team : {&three, &nine}) {
    const bool shuffled = draw() % 2 == 0;
    StripOptions options;
    options.strips = kStripCounts[draw() % std::size(kStripCounts)];
    options.jitter = shuffled ? testing::shuffleSchedule : nullptr;
    StripStats stats;
    options.stats = &stats;
    const std::string what = fieldName(seed, largest) + ", " + std::to_string(team->size()) +
                             " threads, " + std::to_string(options.strips) + " strips" +
                             (shuffled ? ", shuffled" : "");
    IndexedTracer tracer;
    ASSERT_EQ(tracer.build(arrays.xs, arrays.ys, f.rd, f.cyd, nullptr, team), Status::ok)
        << what;
    testing::TraceRun got;
    ++tally.runs;
    watchdog.arm(what, std::chrono::seconds(30));
    const bool swept = testing::sweepInStripsInto(tracer, *team, options, got);
    watchdog.disarm();
    if (!swept) {
      ++tally.declined;
      ASSERT_TRUE(got.records.empty()) << what;
      ASSERT_EQ(countActive(tracer.flags()), static_cast<std::int64_t>(f.points.size()))
          << what << ": declined, yet swept";
      continue;
    }
    ASSERT_TRUE(sameTrace(want, got)) << what;
    ASSERT_TRUE(got.flags == sequential.flags) << what << ": the flags differ";
    tally.wideChains += stats.wideChains;
    tally.interludes += stats.interludes;
  }
}

// The strips took a fair share of the fields (the others have coordinates
// that are not finite, cyd 0, or a Y range too narrow for their strips) and
// went through chains in the wide band and interludes.
void expectStripsReached(const StripTally& tally) {
  EXPECT_GT(4 * (tally.runs - tally.declined), tally.runs);
  EXPECT_GT(tally.wideChains, 0);
  EXPECT_GT(tally.interludes, 0);
}

// The most points that share one X (-0.0 and 0.0 alike), NaN aside.
std::int64_t mostOfOneX(const std::vector<Point>& points) {
  std::vector<double> xs;
  for (const Point& p : points) {
    if (!std::isnan(p.first)) xs.push_back(p.first);
  }
  std::sort(xs.begin(), xs.end());
  std::int64_t most = 0;
  for (std::size_t i = 0, j = 0; i < xs.size(); i = j) {
    while (j < xs.size() && xs[j] == xs[i]) ++j;
    most = std::max(most, static_cast<std::int64_t>(j - i));
  }
  return most;
}

void compareOn(std::uint64_t seed, std::int64_t largest, StripTally& tally) {
  const Field f = makeField(seed, largest);
  const testing::TraceRun want = testing::traceWith<ReferenceTracer>(f.points, f.rd, f.cyd);
  EXPECT_EQ(want.untraced + want.outcome.progress.absorbed,
            static_cast<std::int64_t>(f.points.size()));
  // The index built on one thread, two, and as many as the machine's cores,
  // which leaves most shares of a small field a handful of points.
  static WorkerTeam one(1);
  static WorkerTeam two(2);
  static WorkerTeam fifteen(15);
  testing::TraceRun sequential;
  for (WorkerTeam* team : {&one, &two, &fifteen}) {
    const int threads = team->size();
    testing::TraceRun got =
        testing::traceWith<IndexedTracer>(f.points, f.rd, f.cyd, nullptr, team);
    ASSERT_TRUE(sameTrace(want, got))
        << fieldName(seed, largest) << ", index built on " << threads << " threads";
    if (team != &one) {
      ASSERT_TRUE(got.flags == sequential.flags)
          << fieldName(seed, largest) << ", index built on " << threads
          << " threads: the flags differ from the index built on one";
    }
    if (team == &one) sequential = std::move(got);
  }
  // The index on disk, in slabs of a quarter of the field (or of its most
  // points of one X, which a slab cannot split) and leaves of a few points.
  {
    WorkerTeam* team = seed % 3 == 0 ? &one : seed % 3 == 1 ? &two : &fifteen;
    DiskIndexSettings settings;
    settings.folders = {::testing::TempDir()};
    settings.bufferPlaces =
        std::max(64 + static_cast<std::int64_t>(f.points.size()) / 4, mostOfOneX(f.points));
    settings.leafPlaces = 1 + static_cast<std::int64_t>(seed % 8);
    settings.residentBytes = std::int64_t{1} << 20;
    const testing::FieldArrays arrays(f.points);
    PointSource source(arrays.xs, arrays.ys);
    IndexedTracer tracer;
    testing::TraceRun got;
    got.buildResult = buildOnDisk(tracer, source, f.rd, f.cyd, *team, settings);
    if (got.buildResult == Status::ok) testing::sweepInto(tracer, got);
    ASSERT_TRUE(sameTrace(want, got))
        << fieldName(seed, largest) << ", index built on disk on " << team->size() << " threads";
  }
  if (kUnderTsan && seed % kStripEveryUnderTsan != 0) return;
  compareStrips(seed, largest, f, want, sequential, tally);
}

TEST(Differential, IndexedTracerMatchesReferenceOnRandomFields) {
  if (const char* replay = std::getenv("ORVIDAN_DIFF_SEED")) {
    const char* points = std::getenv("ORVIDAN_DIFF_POINTS");
    StripTally tally;
    compareOn(std::strtoull(replay, nullptr, 10), points != nullptr ? std::atoll(points) : 300,
              tally);
    return;
  }
  constexpr std::uint64_t kFields = 700 * kFamilyCount;
  StripTally tally;
  for (std::uint64_t seed = 1; seed <= kFields; ++seed) {
    compareOn(seed, 300, tally);
    if (::testing::Test::HasFatalFailure()) return;
  }
  expectStripsReached(tally);
}

TEST(Differential, IndexedTracerMatchesReferenceOnLargerFields) {
  if (std::getenv("ORVIDAN_DIFF_SEED") != nullptr) GTEST_SKIP() << "replaying one field";
  constexpr std::uint64_t kFields = 6 * kFamilyCount;
  StripTally tally;
  for (std::uint64_t seed = 100001; seed < 100001 + kFields; ++seed) {
    compareOn(seed, 6000, tally);
    if (::testing::Test::HasFatalFailure()) return;
  }
  expectStripsReached(tally);
}

// The library's way: the index built on 1, 2, 4 and 15 threads, and on 4 and
// 15 the strips as they choose themselves from the field (the chains they
// sample, the cut by count), on 4 also with the schedule shuffled. One field
// a shape; ORVIDAN_SURVEY_SEEDS=FIRST:COUNT runs others.
TEST(Differential, BenchShapedFieldsMatchAtEveryThreadCount) {
  static WorkerTeam one(1);
  static WorkerTeam two(2);
  static WorkerTeam four(4);
  static WorkerTeam fifteen(15);
  static testing::HangWatchdog watchdog;
  std::uint64_t first = 1;
  std::uint64_t count = 1;
  if (const char* seeds = std::getenv("ORVIDAN_SURVEY_SEEDS")) {
    char* end = nullptr;
    first = std::strtoull(seeds, &end, 10);
    count = *end == ':' ? std::strtoull(end + 1, nullptr, 10) : 1;
  }
  std::string untaken;
  for (std::size_t shape = 0; shape < std::size(testing::kSurveyShapes); ++shape) {
    std::int64_t stripsRan = 0;
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
      const Field f = testing::surveyField(shape, seed);
      const std::string name = std::string(testing::kSurveyShapes[shape]) + ", seed " +
                               std::to_string(seed) + ", " +
                               std::to_string(f.points.size()) + " points";
      const testing::TraceRun want = testing::traceWith<ReferenceTracer>(f.points, f.rd, f.cyd);
      const testing::FieldArrays arrays(f.points);
      testing::TraceRun sequential;
      for (WorkerTeam* team : {&one, &two, &four, &fifteen}) {
        const std::string what = name + ", " + std::to_string(team->size()) + " threads";
        testing::TraceRun got =
            testing::traceWith<IndexedTracer>(f.points, f.rd, f.cyd, nullptr, team);
        ASSERT_TRUE(sameTrace(want, got)) << what;
        if (team == &one) sequential = std::move(got);
        if (team == &one || team == &two) continue;
        for (const bool shuffled : {false, team == &four}) {
          StripOptions options;
          options.jitter = shuffled ? testing::shuffleSchedule : nullptr;
          IndexedTracer tracer;
          ASSERT_EQ(tracer.build(arrays.xs, arrays.ys, f.rd, f.cyd, nullptr, team), Status::ok);
          testing::TraceRun inStrips;
          watchdog.arm(what, std::chrono::seconds(60));
          const bool swept = testing::sweepInStripsInto(tracer, *team, options, inStrips);
          watchdog.disarm();
          if (!swept) {
            ASSERT_EQ(countActive(tracer.flags()), static_cast<std::int64_t>(f.points.size()))
                << what << ": declined, yet swept";
            continue;
          }
          ++stripsRan;
          ASSERT_TRUE(sameTrace(want, inStrips)) << what << " in strips";
          ASSERT_TRUE(inStrips.flags == sequential.flags) << what << " in strips: the flags";
          if (!shuffled) break;
        }
      }
    }
    if (stripsRan == 0) untaken += std::string(" ") + testing::kSurveyShapes[shape];
  }
  EXPECT_EQ(untaken, "") << "the strips never took these shapes";
}

}  // namespace
}  // namespace orvidan

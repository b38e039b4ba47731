// The library's public API: its refusals, its labels and restarts, and the
// agreement of the span path, the move path and the program's own output.
#include "orvidan/trace.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "orvidan/point_field.h"
#include "orvidan/status.h"
#include "chain_fields.h"
#include "program_run.h"

namespace orvidan {
namespace {

using testing::chainField;
using testing::Point;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares bit patterns, not values: 0.0 and -0.0 differ here, and two NaNs of the same pattern
// agree, where == would say the opposite both times.
bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Keeps every call the sweep makes.
class RecordingSink final : public CentroidSink {
 public:
  bool begin(const TraceStart& given) override {
    ++begins;
    start = given;
    return acceptBegin;
  }
  bool centroid(const Centroid& c) override {
    // The test comes before the push, so refuseAt 10 keeps records 0 to 9 and refuses the eleventh
    // call. The default of -1 equals no size, so nothing is refused.
    if (static_cast<std::int64_t>(centroids.size()) == refuseAt) return false;
    centroids.push_back(c);
    return true;
  }
  int begins = 0;
  TraceStart start;
  std::vector<Centroid> centroids;
  bool acceptBegin = true;
  std::int64_t refuseAt = -1;
};

struct Arrays {
  std::vector<double> xs;
  std::vector<double> ys;
};

Arrays arraysOf(const std::vector<Point>& points) {
  Arrays a;
  for (const Point& p : points) {
    a.xs.push_back(p.first);
    a.ys.push_back(p.second);
  }
  return a;
}

PointField fieldOf(const std::vector<Point>& points) {
  PointField field;
  // EXPECT, since ASSERT returns without a value and so cannot stand in a function that returns a
  // field.
  EXPECT_EQ(field.allocate(static_cast<std::int64_t>(points.size())), Status::ok);
  for (std::size_t i = 0; i < points.size(); ++i) {
    field.xs()[i] = points[i].first;
    field.ys()[i] = points[i].second;
  }
  return field;
}

TraceOptions optionsOf(double rd, double cyd, bool labels = false, bool restarts = false) {
  TraceOptions options;
  options.rd = rd;
  options.cyd = cyd;
  options.labels = labels;
  options.restarts = restarts;
  return options;
}

// With rd 1 and cyd 0.5 the first two points make record 0, and (3, 0) and (4, 0) make record 1 at
// X (3 + 4) / 2 = 3.5. The point (3.5, 4) stays untraced.
const std::vector<Point> kWorkedExample{{0, 0}, {0.5, 1}, {3, 0}, {3.5, 4}, {4, 0}};

TEST(TraceApi, RefusesBadSettingsOnBothPathsWithoutCallingTheSink) {
  // The case of -0.0001 with a NaN coefficient is wrong in both settings and expects badRadius,
  // which fixes that the radius is judged first.
  const struct {
    double rd;
    double cyd;
    Status status;
  } cases[] = {
      {-1, 0.2, Status::badRadius},       {kNan, 0.2, Status::badRadius},
      {kInf, 0.2, Status::badRadius},     {-kInf, 0.2, Status::badRadius},
      {-0.0001, kNan, Status::badRadius}, {1, -1, Status::badCoefficient},
      {1, kNan, Status::badCoefficient},  {1, kInf, Status::badCoefficient},
  };
  const Arrays a = arraysOf(kWorkedExample);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rd) + " " + std::to_string(c.cyd));
    RecordingSink sink;
    // Labels and restarts are asked for, so that the empty vectors checked below come from the
    // refusal and not from options left off.
    const TraceSummary bySpan = trace(a.xs, a.ys, optionsOf(c.rd, c.cyd, true, true), sink);
    PointField field = fieldOf(kWorkedExample);
    // The same sink serves both calls, so the zero count of begins below covers the span path and
    // the move path together.
    const TraceSummary byMove = trace(std::move(field), optionsOf(c.rd, c.cyd, true, true), sink);
    for (const TraceSummary* s : {&bySpan, &byMove}) {
      EXPECT_EQ(s->status, c.status);
      EXPECT_EQ(s->end, SweepEnd::notRun);
      EXPECT_EQ(s->records, 0);
      EXPECT_TRUE(s->labels.empty());
      EXPECT_TRUE(s->restarts.empty());
    }
    // std::move by itself empties nothing; a size of 0 shows that the call took the points over.
    EXPECT_EQ(field.size(), 0) << "a moved field is taken even when refused";
    EXPECT_EQ(sink.begins, 0);
    EXPECT_TRUE(sink.centroids.empty());
    EXPECT_STRNE(describe(c.status), "ok");
  }
}

TEST(TraceApi, RefusesArraysOfDifferentLengths) {
  const std::vector<double> xs{1, 2, 3};
  const std::vector<double> ys{1, 2};
  RecordingSink sink;
  const TraceSummary s = trace(xs, ys, optionsOf(1, 1), sink);
  EXPECT_EQ(s.status, Status::lengthMismatch);
  EXPECT_EQ(s.end, SweepEnd::notRun);
  EXPECT_EQ(sink.begins, 0);
}

TEST(TraceApi, EmptyFieldTracesToNothing) {
  RecordingSink sink;
  const TraceSummary s = trace({}, {}, optionsOf(1, 1, true, true), sink);
  // An empty field is no error. Its end is notRun, as after a refusal, so only the status tells
  // the two apart.
  EXPECT_EQ(s.status, Status::ok);
  EXPECT_EQ(s.end, SweepEnd::notRun);
  EXPECT_EQ(s.records, 0);
  EXPECT_EQ(sink.begins, 0);
}

// The worked example: limits, records, statistics, labels and restarts.
TEST(TraceApi, WorkedExampleGivesItsRecordsLabelsAndRestarts) {
  const Arrays a = arraysOf(kWorkedExample);
  RecordingSink sink;
  const TraceSummary s = trace(a.xs, a.ys, optionsOf(1, 0.5, true, true), sink);
  ASSERT_EQ(s.status, Status::ok);
  EXPECT_EQ(sink.begins, 1);
  EXPECT_EQ(sink.start.points, 5);
  EXPECT_EQ(sink.start.minX, 0.0);
  EXPECT_EQ(sink.start.maxX, 4.0);
  ASSERT_EQ(sink.centroids.size(), 2u);
  EXPECT_EQ(sink.centroids[1].x, 3.5);
  EXPECT_EQ(sink.centroids[1].absorbed, 2);
  // The running total takes in both records, 2 + 2 = 4 points, which leaves 5 - 4 = 1 point
  // untraced, the one labelled -1 below.
  EXPECT_EQ(sink.centroids[1].absorbedSoFar, 4);
  EXPECT_EQ(sink.centroids[1].isletsSoFar, 1);
  EXPECT_EQ(s.records, 2);
  EXPECT_EQ(s.untraced, 1);
  EXPECT_EQ(s.islets, 1);
  EXPECT_EQ(s.chains, 2);
  EXPECT_EQ(s.end, SweepEnd::passedRightmost);
  EXPECT_EQ(s.labels, (std::vector<std::int64_t>{0, 0, 1, -1, 1}));
  // Both records begin a chain, since the one islet lies between them; the entries are record
  // numbers, not point numbers.
  EXPECT_EQ(s.restarts, (std::vector<std::int64_t>{0, 1}));
}

TEST(TraceApi, TellsWhySweepsEnd) {
  RecordingSink sink;
  // rd 0: the last gather finds no point left.
  const std::vector<double> xs0{0, 0};
  const std::vector<double> ys0{0, 5};
  EXPECT_EQ(trace(xs0, ys0, optionsOf(0, 0.2), sink).end, SweepEnd::noActivePoint);
  // A restart at a point with a NaN Y gathers nothing, with X still ahead.
  const std::vector<double> xs1{0, 5};
  const std::vector<double> ys1{kNan, 0};
  const TraceSummary s = trace(xs1, ys1, optionsOf(0.02, 0.2), sink);
  EXPECT_EQ(s.end, SweepEnd::ungatherable);
  EXPECT_TRUE(s.intervalLeft);
  // The interval runs from the first X plus the radius, 0 + 0.02, to the largest X, 5. The sound
  // point at X 5 is never reached, so it counts as untraced beside the NaN one.
  EXPECT_EQ(s.intervalFrom, 0.02);
  EXPECT_EQ(s.intervalTo, 5.0);
  EXPECT_EQ(s.untraced, 2);
}

TEST(TraceApi, SinkThatStopsEndsTheTrace) {
  const std::vector<Point> field = chainField(3, 500);
  const Arrays a = arraysOf(field);
  RecordingSink refusing;
  refusing.acceptBegin = false;
  const TraceSummary none = trace(a.xs, a.ys, optionsOf(0.5, 1, true), refusing);
  EXPECT_EQ(none.end, SweepEnd::stopped);
  EXPECT_EQ(none.records, 0);
  // A sink that refuses at begin gets no centroid, and the whole field of 500 points counts as
  // untraced.
  EXPECT_EQ(none.untraced, 500);
  EXPECT_TRUE(refusing.centroids.empty());

  RecordingSink stopping;
  stopping.refuseAt = 10;
  const TraceSummary ten = trace(a.xs, a.ys, optionsOf(0.5, 1, true), stopping);
  EXPECT_EQ(ten.end, SweepEnd::stopped);
  // The refused centroid is not counted as a record, though it was already gathered when the sink
  // saw it.
  EXPECT_EQ(ten.records, 10);
  EXPECT_EQ(stopping.centroids.size(), 10u);
  std::int64_t unlabelled = 0;
  for (const std::int64_t label : ten.labels) {
    unlabelled += label == -1;
    // Labels 0 to 9 belong to the accepted records. Label 10 is allowed too, because the points of
    // the refused centroid were labelled before the sink was asked.
    EXPECT_LE(label, 10) << "the refused centroid's points bear its number";
  }
  // The points of the refused centroid have a label, so they are not among the untraced ones even
  // though no record holds them.
  EXPECT_EQ(unlabelled, ten.untraced);
}

// Every label names a record whose centroid is the mean of exactly the
// points bearing that label, summed in file order by the gathering rule; the
// points without a label are the untraced ones. The restarts are the records
// whose chain number goes up.
void checkLabelsAndRestarts(const std::vector<Point>& field, double rd, double cyd) {
  const Arrays a = arraysOf(field);
  RecordingSink sink;
  const TraceSummary s = trace(a.xs, a.ys, optionsOf(rd, cyd, true, true), sink);
  // An ASSERT leaves only this function. The caller goes on with its next field, and its
  // SCOPED_TRACE tells which field failed.
  ASSERT_EQ(s.status, Status::ok);
  ASSERT_EQ(s.labels.size(), field.size());
  const auto records = static_cast<std::size_t>(s.records);
  ASSERT_EQ(sink.centroids.size(), records);
  std::vector<double> sumX(records, 0.0);
  std::vector<double> sumY(records, 0.0);
  std::vector<std::int64_t> count(records, 0);
  std::int64_t unlabelled = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const std::int64_t label = s.labels[i];
    if (label == -1) {
      ++unlabelled;
      continue;
    }
    ASSERT_GE(label, 0);
    ASSERT_LT(label, s.records);
    const auto r = static_cast<std::size_t>(label);
    // Each addition is made in long double and rounded to double at once. The means are compared
    // bit for bit below, so keeping the sum in long double throughout, or adding in another order,
    // could change the last bit and fail the test.
    sumX[r] = static_cast<double>(static_cast<long double>(sumX[r]) + field[i].first);
    sumY[r] = static_cast<double>(static_cast<long double>(sumY[r]) + field[i].second);
    ++count[r];
  }
  EXPECT_EQ(unlabelled, s.untraced);
  for (std::size_t r = 0; r < records; ++r) {
    ASSERT_EQ(count[r], sink.centroids[r].absorbed) << "record " << r;
    const long double n = static_cast<long double>(count[r]);
    // The rounded sum is divided in long double and rounded to double once, to match the centroid
    // to its last bit.
    EXPECT_TRUE(sameBits(static_cast<double>(sumX[r] / n), sink.centroids[r].x)) << r;
    EXPECT_TRUE(sameBits(static_cast<double>(sumY[r] / n), sink.centroids[r].y)) << r;
    EXPECT_EQ(sink.centroids[r].record, static_cast<std::int64_t>(r));
  }
  std::vector<std::int64_t> chainStarts;
  for (std::size_t r = 0; r < records; ++r) {
    // Record 0 begins a chain whatever its number; testing r == 0 first also keeps r - 1 from
    // wrapping round.
    if (r == 0 || sink.centroids[r].chain != sink.centroids[r - 1].chain) {
      // Checked before the push, when the size is the count of chains already begun. Chain numbers
      // must therefore run 0, 1, 2 and so on without gaps.
      EXPECT_EQ(sink.centroids[r].chain, static_cast<std::int64_t>(chainStarts.size()));
      chainStarts.push_back(static_cast<std::int64_t>(r));
    }
  }
  EXPECT_EQ(s.restarts, chainStarts);
  EXPECT_EQ(s.chains, static_cast<std::int64_t>(chainStarts.size()));
  // Every chain after the first begins after an empty gather.
  EXPECT_LE(s.chains - 1, s.islets);
}

TEST(TraceApi, LabelsAndRestartsAgreeWithTheCentroids) {
  const std::vector<Point> sample =
      testing::decodePoints(testing::readFile(ORVIDAN_EXAMPLES "/sample.num"));
  {
    SCOPED_TRACE("sample");
    checkLabelsAndRestarts(sample, 0.5, 1);
  }
  const double radii[] = {0.3, 1, 2.5};
  const double coefficients[] = {0.2, 1, 3};
  for (std::uint64_t seed = 1; seed <= 9; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Seeds 1 to 9 go through the nine pairs of radius and coefficient once each. Seed 5, for
    // example, takes radii[2] = 2.5 and coefficients[1] = 1.
    checkLabelsAndRestarts(chainField(seed, 1500), radii[seed % 3], coefficients[seed / 3 % 3]);
  }
}

// The records as a point file, and the statistics as the program prints them.
struct Traced {
  std::string records;
  std::string statistics;
};

// Runs the library by one of its two paths and words the summary as the program does, so that
// whole strings can be compared. A change to the program's messages must be made here too.
Traced traceBy(bool move, const std::vector<Point>& field, double rd, double cyd) {
  CentroidList list;
  TraceSummary s;
  if (move) {
    s = trace(fieldOf(field), optionsOf(rd, cyd), list);
  } else {
    const Arrays a = arraysOf(field);
    s = trace(a.xs, a.ys, optionsOf(rd, cyd), list);
  }
  EXPECT_EQ(s.status, Status::ok);
  EXPECT_EQ(s.records, static_cast<std::int64_t>(list.xs.size()));
  std::vector<Point> records;
  for (std::size_t i = 0; i < list.xs.size(); ++i) records.emplace_back(list.xs[i], list.ys[i]);
  char text[256];
  std::string statistics;
  std::snprintf(text, sizeof text, "X-meze bodoveho pole: %f,%f\n", s.minX, s.maxX);
  statistics += text;
  // This line and the islets line are printed only when they apply, so the comparison also checks
  // that the program leaves them out in the same cases.
  if (s.intervalLeft) {
    std::snprintf(text, sizeof text, "Interval %f,%f nebyl zohlednen\n", s.intervalFrom,
                  s.intervalTo);
    statistics += text;
  }
  std::snprintf(text, sizeof text, "%lld bodu nebylo zapocteno\nZapsano %lld bodu\n",
                static_cast<long long>(s.untraced), static_cast<long long>(s.records));
  statistics += text;
  if (s.islets > 0) {
    std::snprintf(text, sizeof text, "Nalezeno %lld ostruvku\n", static_cast<long long>(s.islets));
    statistics += text;
  }
  return {testing::encodePoints(records), statistics};
}

// The program's output file, and its lines from the X-limits on.
Traced traceByProgram(const std::vector<Point>& field, double rd, double cyd) {
  // The directory object lives until the return value is built, which is when out.num is read from
  // it.
  testing::ScratchDir dir;
  testing::writeFile(dir.file("in.num"), testing::encodePoints(field));
  char rdText[64];
  char cydText[64];
  // Seventeen significant digits are enough to give back the same double, so the program can trace
  // with exactly the settings the library got.
  std::snprintf(rdText, sizeof rdText, "%.17g", rd);
  std::snprintf(cydText, sizeof cydText, "%.17g", cyd);
  const testing::ProgramResult run = testing::runProgram(
      ORVIDAN_PROGRAM, {"-fic", "in.num", "-foc", "out.num", "-rd", rdText, "-cyd", cydText},
      dir.path());
  EXPECT_EQ(run.status, 0);
  // Whatever the program prints before the X-limits has no counterpart in traceBy and is cut off.
  // When the limits are missing the whole output is returned, since substr would throw on npos.
  const std::size_t limits = run.out.find("X-meze");
  EXPECT_NE(limits, std::string::npos) << run.out;
  return {testing::readFile(dir.file("out.num")),
          limits == std::string::npos ? run.out : run.out.substr(limits)};
}

TEST(TraceApi, SpanPathMovePathAndProgramGiveTheSameRecordsAndFigures) {
  const std::vector<Point> sample =
      testing::decodePoints(testing::readFile(ORVIDAN_EXAMPLES "/sample.num"));
  const Traced bySpan = traceBy(false, sample, 0.5, 1);
  // The span path is checked against the stored result first; after that it is the reference for
  // the other two.
  EXPECT_EQ(bySpan.records, testing::readFile(ORVIDAN_EXAMPLES "/sample-traced.expected.num"));
  const Traced byMove = traceBy(true, sample, 0.5, 1);
  EXPECT_EQ(byMove.records, bySpan.records);
  EXPECT_EQ(byMove.statistics, bySpan.statistics);
  const Traced byProgram = traceByProgram(sample, 0.5, 1);
  EXPECT_EQ(byProgram.records, bySpan.records);
  EXPECT_EQ(byProgram.statistics, bySpan.statistics);

  const double radii[] = {0.4, 1.3, 3};
  for (std::uint64_t seed = 11; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::vector<Point> field = chainField(seed, 3000);
    if (seed == 16) field[17].second = kNan;  // and an ungatherable point
    // Seeds 11 to 16 pair each of the three radii with both coefficients. Seed 16, with the NaN,
    // gets radii[1] = 1.3 and 0.2.
    const double rd = radii[seed % 3];
    const double cyd = seed % 2 == 0 ? 0.2 : 2;
    const Traced span = traceBy(false, field, rd, cyd);
    const Traced move = traceBy(true, field, rd, cyd);
    const Traced program = traceByProgram(field, rd, cyd);
    EXPECT_EQ(move.records, span.records);
    EXPECT_EQ(program.records, span.records);
    EXPECT_EQ(move.statistics, span.statistics);
    EXPECT_EQ(program.statistics, span.statistics);
  }
}

}  // namespace
}  // namespace orvidan

namespace orvidan {
namespace {

// The threads of this process, as the kernel lists them.
int threadsOfProcess() {
  // Stays 0 when the directory cannot be opened. Names beginning with a dot are the directory's
  // own entries, not threads.
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(tasks);
  }
  return count;
}

// Counts the process's threads when the sweep begins, the team alive.
class ThreadCountingSink final : public CentroidSink {
 public:
  bool begin(const TraceStart&) override {
    threads = threadsOfProcess();
    return true;
  }
  bool centroid(const Centroid&) override { return true; }
  int threads = 0;
};

// A count of threads far above the CPUs is cut to the CPUs of the affinity
// mask: the trace neither starts them nor fails, and its result is the same.
TEST(TraceApi, ThreadsAreCutToTheCpusOfTheAffinityMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  const int cpus = CPU_COUNT(&set);
  std::vector<double> xs;
  std::vector<double> ys;
  for (int i = 0; i < 200000; ++i) {
    xs.push_back(i * 0.001);
    // The largest product, 199999 * 7919 = 1583792081, still fits a 32-bit int; many more points
    // would overflow it.
    ys.push_back((i * 7919 % 1000) * 0.0001);
  }
  // Threads that already run are counted beforehand, so that only those the trace adds are held
  // against the limit.
  const int before = threadsOfProcess();
  TraceOptions options;
  options.rd = 0.003;
  options.threads = 1000000;
  ThreadCountingSink counted;
  const TraceSummary summary = trace(xs, ys, options, counted);
  ASSERT_EQ(summary.status, Status::ok);
  // Zero would mean that begin was not called or the threads could not be listed, and the limit
  // below would then pass without proving anything.
  EXPECT_GT(counted.threads, 0);
  // The calling thread works in the team as well, so 8 CPUs allow 7 new threads, and a single CPU
  // allows none.
  EXPECT_LE(counted.threads - before, cpus - 1);
  options.threads = 1;
  CentroidList alone;
  const TraceSummary one = trace(xs, ys, options, alone);
  EXPECT_EQ(one.records, summary.records);
}

}  // namespace
}  // namespace orvidan

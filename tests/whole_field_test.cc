// The whole-field sweep: the program's records first, then every point that
// can be gathered, by both tracers alike and through the library.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "chain_fields.h"
#include "indexed_tracer.h"
#include "orvidan/trace.h"
#include "reference_tracer.h"
#include "sweep.h"
#include "trace_run.h"

namespace orvidan {
namespace {

using testing::FieldArrays;
using testing::chainField;
using testing::Point;
using testing::sameBits;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs one tracer over the field, either as the program does or over the whole field. Being a
// template, it puts both tracers through the same steps, and build must come before the sweep.
template <class TracerType>
testing::TraceRun sweepOf(const std::vector<Point>& field, double rd, double cyd, bool whole) {
  testing::TraceRun run;
  const FieldArrays arrays(field);
  TracerType tracer;
  EXPECT_EQ(tracer.build(arrays.xs, arrays.ys, rd, cyd), Status::ok);
  testing::CollectingObserver observer(run);
  run.outcome = sweepField(tracer, observer, whole);
  // Retired points are no longer active, so counting the active flags alone would lose them.
  // Adding them back gives every point that ended up in no record.
  run.untraced = countActive(tracer.flags()) + run.outcome.retired;
  return run;
}

bool finite(const Point& p) { return std::isfinite(p.first) && std::isfinite(p.second); }

// Compares three sweeps of one field. The program's records must be a bitwise prefix of the
// whole-field records, and the indexed tracer must match the reference tracer record for record.
// The size checks come first because the loops index both lists.
void checkWholeField(const std::vector<Point>& field, double rd, double cyd) {
  const testing::TraceRun program = sweepOf<IndexedTracer>(field, rd, cyd, false);
  const testing::TraceRun whole = sweepOf<IndexedTracer>(field, rd, cyd, true);
  const testing::TraceRun oracle = sweepOf<ReferenceTracer>(field, rd, cyd, true);
  ASSERT_GE(whole.records.size(), program.records.size());
  for (std::size_t r = 0; r < program.records.size(); ++r) {
    ASSERT_TRUE(sameBits(whole.records[r].first, program.records[r].first) &&
                sameBits(whole.records[r].second, program.records[r].second))
        << "record " << r << " of the program's " << program.records.size();
  }
  ASSERT_EQ(whole.records.size(), oracle.records.size());
  for (std::size_t r = 0; r < whole.records.size(); ++r) {
    ASSERT_TRUE(sameBits(whole.records[r].first, oracle.records[r].first) &&
                sameBits(whole.records[r].second, oracle.records[r].second))
        << "record " << r;
  }
  std::int64_t nonFinite = 0;
  for (const Point& p : field) nonFinite += !finite(p);
  EXPECT_EQ(whole.untraced, nonFinite);
  EXPECT_EQ(oracle.untraced, nonFinite);
  // Absorbed and untraced points together make up the field, so no finite point may be left over
  // and no other point may be absorbed.
  EXPECT_EQ(whole.outcome.progress.absorbed, static_cast<std::int64_t>(field.size()) - nonFinite);
  EXPECT_TRUE(whole.outcome.noActivePoint);
  EXPECT_FALSE(whole.outcome.intervalLeft);
  EXPECT_EQ(whole.outcome.progress.islets, oracle.outcome.progress.islets);
}

TEST(WholeField, BeginsWithTheProgramsRecordsAndTracesEveryFinitePoint) {
  const double radii[] = {0.3, 1, 2.5, 0};
  const double coefficients[] = {0.2, 1, 3, 0};
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Seeds 1 to 16 cover all sixteen pairs of radius and coefficient, zeros included, and 17 to
    // 24 repeat eight of them. Seed 6 takes radius 2.5 and coefficient 1. The flag given to
    // chainField follows the seed's parity, so it is true only with radii 0.3 and 2.5.
    checkWholeField(chainField(seed, 1200, seed % 2 == 0), radii[seed % 4],
                    coefficients[seed / 4 % 4]);
  }
}

TEST(WholeField, GoesOnWhereTheProgramEnds) {
  // A grid of 10 x 10 at rd 1, cyd 1: the program's sweep passes along one
  // row and reaches the rightmost X; the whole field restarts until none is
  // left. Points that cannot be gathered, leftmost of all or last in file
  // order, are left untraced instead of ending the sweep.
  std::vector<Point> grid;
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) grid.emplace_back(i, j);
  }
  checkWholeField(grid, 1, 1);
  std::vector<Point> bad = grid;
  // Inserting at the front makes this point first in file order as well as leftmost. With the two
  // appended below, the field has 103 points, of which 100 can be absorbed.
  bad.insert(bad.begin(), {-kInf, 3});
  bad.emplace_back(kNan, 4);
  bad.emplace_back(5, kNan);
  checkWholeField(bad, 1, 1);
  // The program's own sweep starts at the leftmost X, here minus infinity, and ends without a
  // single record. The whole-field sweep just checked gets past the same point.
  EXPECT_EQ(sweepOf<IndexedTracer>(bad, 1, 1, false).records.size(), 0u);
}

TEST(WholeField, IsAnOptionOfTheLibrary) {
  std::vector<Point> grid;
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j < 30; ++j) grid.emplace_back(i, j);
  }
  grid.emplace_back(kNan, 0);
  const FieldArrays arrays(grid);
  TraceOptions options;
  options.rd = 1;
  options.cyd = 1;
  options.labels = true;
  options.restarts = true;
  CentroidList program;
  const TraceSummary first = trace(arrays.xs, arrays.ys, options, program);
  options.wholeField = true;
  CentroidList whole;
  const TraceSummary all = trace(arrays.xs, arrays.ys, options, whole);
  ASSERT_EQ(all.status, Status::ok);
  EXPECT_EQ(first.end, SweepEnd::passedRightmost);
  // The field has 900 grid points and one with a NaN. More than 600 left over means the ordinary
  // sweep took fewer than 301, so the second trace has real work left.
  EXPECT_GT(first.untraced, 600);
  EXPECT_EQ(all.end, SweepEnd::noActivePoint);
  EXPECT_EQ(all.untraced, 1);
  // The NaN point was added last and labels follow file order, so it must be the one untraced
  // point.
  EXPECT_EQ(all.labels.back(), -1);
  EXPECT_GT(all.chains, first.chains);
  EXPECT_EQ(static_cast<std::int64_t>(all.restarts.size()), all.chains);
  ASSERT_GT(whole.xs.size(), program.xs.size());
  for (std::size_t r = 0; r < program.xs.size(); ++r) {
    EXPECT_TRUE(sameBits(whole.xs[r], program.xs[r]) && sameBits(whole.ys[r], program.ys[r]));
  }
}

}  // namespace
}  // namespace orvidan

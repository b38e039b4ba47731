// The index built by a team of threads: the team itself, and trace() of
// fields large enough to be built on several threads, whose every centroid,
// label and figure must be those of a build on one thread. Run under
// ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "orvidan/trace.h"
#include "worker_threads.h"

namespace orvidan {
namespace {

TEST(ParallelTeam, EveryShareRunsOnceInEveryRunAndItsWritesAreSeenAfterIt) {
  for (const int threads : {1, 2, 7}) {
    WorkerTeam team(threads);
    ASSERT_GE(team.size(), 1);
    ASSERT_LE(team.size(), threads);
    std::vector<std::int64_t> written(static_cast<std::size_t>(team.size()), 0);
    std::atomic<int> calls{0};
    for (std::int64_t run = 1; run <= 200; ++run) {
      team.run([&](int t) {
        written[static_cast<std::size_t>(t)] += run;  // plain writes, one share each
        calls.fetch_add(1, std::memory_order_relaxed);
      });
      // The shares' plain writes are visible here without more synchronisation.
      for (const std::int64_t sum : written) ASSERT_EQ(sum, run * (run + 1) / 2);
    }
    EXPECT_EQ(calls.load(), 200 * team.size());
  }
}

// A field above the size where trace() builds on several threads: uniform
// points with clusters of equal and near-equal X, a few NaN and infinite
// coordinates among them.
std::vector<double> fieldCoordinates(std::int64_t points, bool wantX) {
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> xs;
  std::vector<double> ys;
  for (std::int64_t i = 0; i < points; ++i) {
    double x = unit(random);
    double y = unit(random);
    if (i % 97 == 0) x = 0.5;                 // a column of one X
    if (i % 1013 == 0) y = 0.25;              // a row of one Y
    if (i % 50021 == 7) x = std::numeric_limits<double>::quiet_NaN();
    if (i % 70001 == 9) y = std::numeric_limits<double>::infinity();
    xs.push_back(x);
    ys.push_back(y);
  }
  return wantX ? xs : ys;
}

TEST(ParallelTrace, EveryThreadCountGivesTheTraceOfOneThread) {
  constexpr std::int64_t kPoints = 300000;
  const std::vector<double> xs = fieldCoordinates(kPoints, true);
  const std::vector<double> ys = fieldCoordinates(kPoints, false);
  TraceOptions options;
  options.rd = 0.002;
  options.cyd = 0.5;
  options.labels = true;
  options.restarts = true;
  options.threads = 1;
  CentroidList want;
  const TraceSummary wanted = trace(xs, ys, options, want);
  ASSERT_EQ(wanted.status, Status::ok);
  ASSERT_GT(wanted.records, 1000);
  for (const int threads : {2, 15, 0}) {
    options.threads = threads;
    CentroidList got;
    const TraceSummary summary = trace(xs, ys, options, got);
    ASSERT_EQ(summary.status, Status::ok) << threads << " threads";
    ASSERT_EQ(got.xs.size(), want.xs.size()) << threads << " threads";
    for (std::size_t i = 0; i < want.xs.size(); ++i) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got.xs[i]), std::bit_cast<std::uint64_t>(want.xs[i]))
          << "record " << i << ", " << threads << " threads";
      ASSERT_EQ(std::bit_cast<std::uint64_t>(got.ys[i]), std::bit_cast<std::uint64_t>(want.ys[i]))
          << "record " << i << ", " << threads << " threads";
    }
    EXPECT_EQ(summary.labels, wanted.labels) << threads << " threads";
    EXPECT_EQ(summary.restarts, wanted.restarts) << threads << " threads";
    EXPECT_EQ(summary.untraced, wanted.untraced);
    EXPECT_EQ(summary.islets, wanted.islets);
    EXPECT_EQ(summary.end, wanted.end);
  }
}

}  // namespace
}  // namespace orvidan

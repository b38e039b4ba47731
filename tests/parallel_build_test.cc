// The index built by a team of threads: the team itself, and trace() of
// fields large enough to be built on several threads, whose every centroid,
// label and figure must be those of a build on one thread. Run under
// ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "orvidan/trace.h"
#include "same_trace.h"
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
// coordinates among them; `onLine` points in every 97 lie on the vertical
// line x = lineX.
std::vector<double> fieldCoordinates(std::int64_t points, int onLine, double lineX, bool wantX) {
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> xs;
  std::vector<double> ys;
  for (std::int64_t i = 0; i < points; ++i) {
    double x = unit(random);
    double y = unit(random);
    if (i % 97 < onLine) x = lineX;           // a column of one X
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
  // A line of two thirds of the points makes a column of more than half the
  // field, which the whole team sorts; at the left edge, the
  // sweep follows it before the first infinite Y ends it.
  struct Line {
    int onLine;
    double x;
    std::int64_t leastRecords;
  };
  for (const Line line : {Line{1, 0.5, 1000}, Line{65, 0.0, 300}}) {
    SCOPED_TRACE(std::to_string(line.onLine) + " points in 97 on the line");
    const std::vector<double> xs = fieldCoordinates(kPoints, line.onLine, line.x, true);
    const std::vector<double> ys = fieldCoordinates(kPoints, line.onLine, line.x, false);
    TraceOptions options;
    options.rd = 0.002;
    options.cyd = 0.5;
    options.labels = true;
    options.restarts = true;
    options.threads = 1;
    CentroidList want;
    const TraceSummary wanted = trace(xs, ys, options, want);
    ASSERT_EQ(wanted.status, Status::ok);
    ASSERT_GT(wanted.records, line.leastRecords);
    for (const int threads : {2, 15, 0}) {
      options.threads = threads;
      CentroidList got;
      const TraceSummary summary = trace(xs, ys, options, got);
      SCOPED_TRACE(std::to_string(threads) + " threads");
      testing::expectSameTrace(summary, got, wanted, want);
    }
  }
}

}  // namespace
}  // namespace orvidan

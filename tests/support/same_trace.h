// Test support for comparing runs of the library's trace(): the options that
// ask for everything a summary can tell, and the expectation that two runs
// gave the same trace, every centroid bit for bit and every figure, label
// and restart of the summaries, failing the calling test where they differ.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstddef>

#include "orvidan/trace.h"

namespace orvidan::testing {

// Labels and restarts kept, on one thread.
inline TraceOptions everythingOnOneThread(double rd, double cyd) {
  TraceOptions options;
  options.rd = rd;
  options.cyd = cyd;
  options.labels = true;
  options.restarts = true;
  options.threads = 1;
  return options;
}

inline void expectSameTrace(const TraceSummary& got, const CentroidList& gotRecords,
                            const TraceSummary& want, const CentroidList& wantRecords) {
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  ASSERT_EQ(got.status, Status::ok);
  ASSERT_EQ(gotRecords.xs.size(), wantRecords.xs.size());
  for (std::size_t i = 0; i < wantRecords.xs.size(); ++i) {
    ASSERT_EQ(bits(gotRecords.xs[i]), bits(wantRecords.xs[i])) << "record " << i;
    ASSERT_EQ(bits(gotRecords.ys[i]), bits(wantRecords.ys[i])) << "record " << i;
  }
  EXPECT_EQ(got.end, want.end);
  EXPECT_EQ(got.points, want.points);
  EXPECT_EQ(bits(got.minX), bits(want.minX));
  EXPECT_EQ(bits(got.maxX), bits(want.maxX));
  EXPECT_EQ(got.records, want.records);
  EXPECT_EQ(got.untraced, want.untraced);
  EXPECT_EQ(got.islets, want.islets);
  EXPECT_EQ(got.chains, want.chains);
  EXPECT_EQ(got.intervalLeft, want.intervalLeft);
  EXPECT_EQ(bits(got.intervalFrom), bits(want.intervalFrom));
  EXPECT_EQ(bits(got.intervalTo), bits(want.intervalTo));
  EXPECT_EQ(got.labels, want.labels);
  EXPECT_EQ(got.restarts, want.restarts);
}

}  // namespace orvidan::testing

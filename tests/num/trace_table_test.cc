/*
 * Traces small point tables held in memory and checks what their centroids carry, mostly by
 * working the expected values out again from the label given to each point. The random fields come
 * from fixed seeds, so a run can be repeated and two equal calls give equal tables to compare.
 * Each test builds its source, traces it under a silent Progress, then reads the centroid columns,
 * where the count and chain precede the source's own attributes. The last test leaves tracing
 * aside: it redirects standard error to read what the progress display writes.
 */
#include "trace_table.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "progress.h"

namespace orvidan::num {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// A field with a height and a sparse second attribute.
PointTable tableOf(std::uint64_t seed, int points) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  PointTable table;
  SourceInfo info;
  info.attributes = {"z", "intensity"};
  info.crsWkt = "EPSG:5514";
  table.begin(info);
  for (int i = 0; i < points; ++i) {
    // Points 0, 4, 8 and so on have no second value and take one random draw fewer, so changing
    // this pattern also shifts the coordinates of later points.
    const double values[2] = {100 + unit(random), i % 4 == 0 ? kNan : std::floor(unit(random) * 255)};
    table.point(20 * unit(random), 20 * unit(random), values);
  }
  return table;
}

TraceRequest settingsOf(double rd, double cyd, bool wholeField) {
  TraceRequest settings;
  settings.hasRadius = true;
  settings.rd = rd;
  settings.cyd = cyd;
  settings.wholeField = wholeField;
  return settings;
}

TEST(TraceTable, CentroidsCarryCountChainAndTheMeansOfTheirPoints) {
  for (const bool whole : {false, true}) {
    PointTable source = tableOf(5, 3000);
    Progress quiet(false);
    TracedTable traced;
    TraceKeeping keep;
    keep.attributes = true;
    keep.labels = true;
    keep.restarts = true;
    ASSERT_TRUE(traceTable(source, settingsOf(0.6, 1, whole), keep, quiet, traced));
    const PointTable& c = traced.centroids;
    // This order fixes the column numbers used below: 0 is the count, 1 the chain, and source
    // attribute a is found at 2 + a.
    ASSERT_EQ(c.info.attributes, (std::vector<std::string>{"count", "chain", "z", "intensity"}));
    EXPECT_EQ(c.info.crsWkt, "EPSG:5514");
    const auto records = static_cast<std::size_t>(traced.summary.records);
    ASSERT_EQ(c.xs.size(), records);
    ASSERT_EQ(c.values.size(), 4u);
    // Recomputed from the labels: sums in long double in file order.
    std::vector<long double> sums[2] = {std::vector<long double>(records),
                                        std::vector<long double>(records)};
    // Values are counted per attribute because NaN is left out of a mean. A record of four points,
    // one without an intensity, divides its z sum by 4 and its intensity sum by 3.
    std::vector<int> counts[2] = {std::vector<int>(records), std::vector<int>(records)};
    std::vector<int> absorbed(records);
    for (std::size_t i = 0; i < source.xs.size(); ++i) {
      const std::int64_t label = traced.summary.labels[i];
      // A negative label belongs to no record, and must be skipped before the cast turns it into a
      // huge index.
      if (label < 0) continue;
      const auto r = static_cast<std::size_t>(label);
      ++absorbed[r];
      for (int a = 0; a < 2; ++a) {
        if (std::isnan(source.values[a][i])) continue;
        sums[a][r] += source.values[a][i];
        ++counts[a][r];
      }
    }
    // Starts below zero so that a restart at record 0 opens chain 0. With restarts {0, 12},
    // records 0 to 11 expect chain 0 and record 12 onwards chain 1.
    std::int64_t chain = -1;
    std::size_t restart = 0;
    for (std::size_t r = 0; r < records; ++r) {
      EXPECT_EQ(c.values[0][r], absorbed[r]) << r;
      // One cursor walks the restarts alongside the records, which works only while they are in
      // ascending order without duplicates.
      if (restart < traced.summary.restarts.size() &&
          traced.summary.restarts[restart] == static_cast<std::int64_t>(r)) {
        ++chain;
        ++restart;
      }
      EXPECT_EQ(c.values[1][r], static_cast<double>(chain)) << r;
      for (int a = 0; a < 2; ++a) {
        const double expected =
            counts[a][r] > 0 ? static_cast<double>(sums[a][r] / counts[a][r]) : kNan;
        const double got = c.values[2 + a][r];
        // The match is exact, so the mean must be summed precisely enough to round to the same
        // double. NaN never equals itself and needs its own clause, for records whose points all
        // lack the attribute.
        EXPECT_TRUE(got == expected || (std::isnan(got) && std::isnan(expected))) << r;
      }
    }
    const PointTable left = untracedPoints(source, traced.summary.labels);
    EXPECT_EQ(static_cast<std::int64_t>(left.xs.size()), traced.summary.untraced);
    EXPECT_EQ(left.info.attributes, source.info.attributes);
    ASSERT_EQ(left.values.size(), 2u);
    EXPECT_EQ(left.values[0].size(), left.xs.size());
    if (whole) {
      EXPECT_EQ(traced.summary.untraced, 0);
    }
  }
}

// Fields above kKeptCoordinates points give their coordinates up; smaller
// ones keep them for the units check.
TEST(TraceTable, ConsumingTheCoordinatesGivesTheSameCentroids) {
  const int n = static_cast<int>(kKeptCoordinates) + 2000;
  PointTable kept = tableOf(8, n);
  PointTable consumed = tableOf(8, n);
  PointTable small = tableOf(8, 2000);
  Progress quiet(false);
  TraceKeeping keep;
  keep.attributes = true;
  TracedTable first;
  TracedTable second;
  ASSERT_TRUE(traceTable(kept, settingsOf(0.5, 0.2, false), keep, quiet, first));
  // Set only after the first trace, which must leave its table whole, and still set for the small
  // table, whose coordinates therefore survive because of its size.
  keep.consumeCoordinates = true;
  ASSERT_TRUE(traceTable(consumed, settingsOf(0.5, 0.2, false), keep, quiet, second));
  EXPECT_TRUE(consumed.xs.empty() && consumed.ys.empty());
  EXPECT_EQ(kept.xs.size(), static_cast<std::size_t>(n));
  TracedTable third;
  ASSERT_TRUE(traceTable(small, settingsOf(0.5, 0.2, false), keep, quiet, third));
  EXPECT_EQ(small.xs.size(), 2000u);
  EXPECT_EQ(first.centroids.xs, second.centroids.xs);
  EXPECT_EQ(first.centroids.ys, second.centroids.ys);
  ASSERT_EQ(first.centroids.values.size(), second.centroids.values.size());
  for (std::size_t a = 0; a < first.centroids.values.size(); ++a) {
    const auto& one = first.centroids.values[a];
    const auto& other = second.centroids.values[a];
    ASSERT_EQ(one.size(), other.size());
    for (std::size_t r = 0; r < one.size(); ++r) {
      EXPECT_TRUE(one[r] == other[r] || (std::isnan(one[r]) && std::isnan(other[r])));
    }
  }
}

TEST(TraceTable, ASourceTracedBeforeKeepsItsCountAndChainApart) {
  PointTable source;
  SourceInfo info;
  info.attributes = {"count", "chain", "z"};
  source.begin(info);
  const double values[3] = {4, 0, 7};
  source.point(0, 0, values);
  Progress quiet(false);
  TracedTable traced;
  TraceKeeping keep;
  keep.attributes = true;
  ASSERT_TRUE(traceTable(source, settingsOf(1, 1, false), keep, quiet, traced));
  EXPECT_EQ(traced.centroids.info.attributes,
            (std::vector<std::string>{"count", "chain", "mean_count", "mean_chain", "z"}));
  // Column 2 is mean_count: the single point's old count of 4, where the new count in column 0
  // would be 1.
  EXPECT_EQ(traced.centroids.values[2][0], 4);
}

// A text attribute of a thousand words and points without one: each
// centroid carries the word most of its points have, ties to the smallest in
// byte order, as counted again from the labels; an untyped column turned
// text by its words keeps its numbers as their texts.
TEST(TraceTable, TextsAreCarriedAsTheCommonestWordOfTheirPoints) {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  PointTable source;
  SourceInfo info;
  info.attributes = {"word", "mixed"};
  info.kinds = {AttributeKind::text, AttributeKind::untyped};
  source.begin(info);
  std::vector<std::string> words;
  for (int i = 0; i < 20000; ++i) {
    // The reference is used only within this pass, since the next emplace_back may move the
    // strings.
    std::string& word = words.emplace_back();
    if (i % 7 != 0) word.append("w").append(std::to_string(random() % 1000));
    std::string mixed;
    // The first five points give the second column numbers and no text; the words begin at point
    // 5. Hence point 1 reads "1.5" and point 5, with 5 % 3 = 2, reads "m2".
    if (i >= 5) mixed.append("m").append(std::to_string(i % 3));
    const double values[2] = {kNan, i < 5 ? i + 0.5 : kNan};
    const std::string_view texts[2] = {words.back(), mixed};
    source.point(20 * unit(random), 20 * unit(random), values, texts);
  }
  ASSERT_TRUE(source.isText(1));
  EXPECT_EQ(source.texts[1].text(1), "1.5");
  EXPECT_EQ(source.texts[1].text(5), "m2");
  EXPECT_LE(source.texts[0].words(), 1000u);
  Progress quiet(false);
  TracedTable traced;
  TraceKeeping keep;
  keep.attributes = true;
  keep.labels = true;
  ASSERT_TRUE(traceTable(source, settingsOf(0.4, 1, true), keep, quiet, traced));
  const PointTable& c = traced.centroids;
  ASSERT_TRUE(c.isText(2));
  ASSERT_TRUE(c.isText(3));
  const auto records = static_cast<std::size_t>(traced.summary.records);
  std::vector<std::map<std::string, int>> counts(records);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::int64_t label = traced.summary.labels[i];
    // Empty words get no vote, so a centroid goes without a word only if none of its points has
    // one.
    if (label >= 0 && !words[i].empty()) ++counts[static_cast<std::size_t>(label)][words[i]];
  }
  std::size_t none = 0;
  for (std::size_t r = 0; r < records; ++r) {
    std::string commonest;
    int most = 0;
    for (const auto& [word, count] : counts[r]) {
      // The map runs in byte order and a later word must be strictly commoner to win, so a tie
      // keeps the smaller: with three points each, "w10" beats "w9".
      if (count > most) {
        most = count;
        commonest = word;
      }
    }
    none += commonest.empty() ? 1 : 0;
    ASSERT_EQ(c.texts[2].text(r), commonest) << r;
  }
  // Both bounds together make sure the field produced centroids with a word and centroids without
  // one.
  EXPECT_GT(none, 0u);
  EXPECT_LT(none, records);
}

TEST(TraceTable, ASourceWithoutAttributesNeedsNoLabels) {
  PointTable source;
  source.begin(SourceInfo{});
  for (int i = 0; i < 5; ++i) source.point(i, 0, {});
  Progress quiet(false);
  TracedTable traced;
  TraceKeeping keep;
  keep.attributes = true;
  ASSERT_TRUE(traceTable(source, settingsOf(1, 1, false), keep, quiet, traced));
  EXPECT_TRUE(traced.summary.labels.empty());
  EXPECT_EQ(traced.centroids.info.attributes, (std::vector<std::string>{"count", "chain"}));
}

// Standard error, redirected into a file for the life of the object.
class CapturedError {
 public:
  CapturedError() : file_(std::tmpfile()) {
    // Flushed before the switch, so that text already buffered goes to the old standard error and
    // not into the capture.
    std::fflush(stderr);
    saved_ = ::dup(2);
    ::dup2(::fileno(file_), 2);
  }
  ~CapturedError() {
    restore();
    std::fclose(file_);
  }
  // Ends the capture: whatever is written to standard error after this call goes to its former
  // place. The rewind is needed because the writes left the shared file position at the end.
  std::string text() {
    restore();
    std::string all;
    std::rewind(file_);
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) all += static_cast<char>(c);
    return all;
  }

 private:
  void restore() {
    // A negative saved_ means there is nothing to put back, which lets the destructor call this
    // again after text().
    if (saved_ < 0) return;
    // Must come while descriptor 2 still leads to the file, or buffered output would miss the
    // capture.
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_ = -1;
};

TEST(Progress, ShowsOnlyAfterASecondAndClearsItsLine) {
  CapturedError captured;
  Progress shown(true);
  // Too early to be shown: had it been written, the captured text would begin with 10 % instead of
  // 50 %.
  shown.update("trasovani", 1, 10);
  {
    Progress hidden(false);
    // The wait carries both objects past the second, so the silence of the hidden one is due to
    // its flag and not to the clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    hidden.update("trasovani", 5, 10);
  }
  // The clock is read on the first of every few thousand calls.
  for (int i = 0; i < 4096; ++i) shown.update("trasovani", 5, 10);
  shown.finish();
  const std::string text = captured.text();
  // Found at 1 because a carriage return comes first; 5 of 10 makes the 50 %.
  EXPECT_EQ(text.find("orvidan-num: trasovani  50 %"), 1u) << text;
  EXPECT_EQ(text.front(), '\r');
  EXPECT_EQ(text.back(), '\r');
  // The word first stands at position 14, after the return and the 13 characters of the prefix, so
  // a search from 20 finds only a second line.
  EXPECT_EQ(text.find("trasovani", 20), std::string::npos) << "one line only";
}

}  // namespace
}  // namespace orvidan::num

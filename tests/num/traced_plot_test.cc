// The picture of a field traced in memory: one line a chain, restarts
// marked, untraced points on top, the legend, and a window into the field;
// counted in the SVG and checked in its rendering.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bits.h"
#include "plot_frame.h"
#include "png_picture.h"
#include "program_run.h"
#include "string_sink.h"
#include "svg_plot.h"
#include "trace_table.h"

namespace orvidan::num {
namespace {

using orvidan::testing::runProgram;
using orvidan::testing::ScratchDir;
using orvidan::testing::writeFile;
using testing::decodePng;
using testing::isReddish;
using testing::isWhite;
using testing::Picture;
using testing::pointListOf;
using testing::StringSink;

std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

bool isOrange(const unsigned char* p) { return p[0] > 200 && p[1] > 100 && p[1] < 180 && p[2] < 80; }

// Two tracks along Y = 0 with a gap, a lone point above the first and one
// above the end of the second, which the sweep never reaches.
std::vector<std::pair<double, double>> twoTracks() {
  std::vector<std::pair<double, double>> field;
  for (int i = 0; i <= 20; ++i) field.emplace_back(i * 0.5, 0);
  field.emplace_back(5, 50);
  for (int i = 0; i <= 20; ++i) field.emplace_back(20 + i * 0.5, 0);
  field.emplace_back(29.8, 40);
  return field;
}

// The field traced at rd 1, cyd 1 and drawn; `window` (if not empty) is
// the two corners of the part shown.
struct Drawn {
  PointList field;
  PointList centroids;
  TracedTable traced;
  PlotFrame frame;
  std::string svg;
};

Drawn draw(const std::vector<std::pair<double, double>>& points,
           const std::vector<std::pair<double, double>>& window = {}) {
  Drawn d;
  d.field = pointListOf(points);
  PointTable table;
  table.begin(SourceInfo{});
  for (const auto& [x, y] : points) table.point(x, y, {});
  TraceRequest settings;
  settings.hasRadius = true;
  settings.rd = 1;
  settings.cyd = 1;
  TraceKeeping keep;
  keep.labels = true;
  keep.restarts = true;
  Progress quiet(false);
  EXPECT_TRUE(traceTable(table, settings, keep, quiet, d.traced));
  std::vector<std::pair<double, double>> records;
  for (std::size_t r = 0; r < d.traced.centroids.xs.size(); ++r) {
    records.emplace_back(d.traced.centroids.xs[r], d.traced.centroids.ys[r]);
  }
  d.centroids = pointListOf(records);
  d.frame = window.empty() ? framePlot(d.field, d.centroids, true)
                           : framePlot(pointListOf(window), PointList(), true);
  d.frame.pictureHeight += kLegendHeight;
  TracedPicture picture;
  picture.field = &d.field;
  picture.labels = d.traced.summary.labels;
  picture.centroids = &d.centroids;
  picture.restarts = d.traced.summary.restarts;
  picture.rd = 1;
  picture.cyd = 1;
  picture.untraced = d.traced.summary.untraced;
  StringSink sink;
  EXPECT_TRUE(writeTracedSvgPlot(picture, d.frame, sink));
  d.svg = sink.text;
  return d;
}

TEST(TracedPlot, DrawsEachChainItsOwnLineAndEveryUntracedPoint) {
  const Drawn d = draw(twoTracks());
  const TraceSummary& s = d.traced.summary;
  ASSERT_GE(s.chains, 3);
  ASSERT_GE(s.untraced, 1);
  EXPECT_EQ(occurrences(d.svg, "class=\"chain\""), static_cast<std::size_t>(s.chains));
  EXPECT_EQ(occurrences(d.svg, "class=\"restart\""), static_cast<std::size_t>(s.chains));
  const std::size_t orange = d.svg.find("<g fill=\"#ff8c00\">");
  ASSERT_NE(orange, std::string::npos);
  EXPECT_GT(orange, d.svg.find("class=\"restart\"")) << "untraced points are drawn last";
  EXPECT_EQ(occurrences(d.svg.substr(orange, d.svg.find("</g>", orange) - orange), "<circle"),
            static_cast<std::size_t>(s.untraced));
  EXPECT_NE(d.svg.find(">rd 1, cyd 1</text>"), std::string::npos);
  EXPECT_NE(d.svg.find(">centroidy: " + std::to_string(s.records) + " v " +
                       std::to_string(s.chains) + " retezcich</text>"),
            std::string::npos);
}

TEST(TracedPlot, AWindowLeavesOutWhatLiesOutside) {
  const Drawn whole = draw(twoTracks());
  const Drawn part = draw(twoTracks(), {{18, -2}, {32, 2}});
  // The second track alone: its one chain, none of the points above.
  EXPECT_EQ(occurrences(part.svg, "class=\"restart\""), 1u);
  EXPECT_LT(occurrences(part.svg, "<circle"), occurrences(whole.svg, "<circle"));
  EXPECT_EQ(part.svg.find("<g fill=\"#ff8c00\">\n</g>") != std::string::npos, true);
}

class RenderedTracedPlot : public ::testing::Test {
 protected:
  static bool haveRenderer() { return !std::string(RSVG_CONVERT).empty(); }
  Picture render(const std::string& svg) {
    writeFile(scratch.file("plot.svg"), svg);
    const auto result = runProgram(RSVG_CONVERT, {"-o", "plot.png", "plot.svg"}, scratch.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(runProgram(XMLLINT, {"--noout", "plot.svg"}, scratch.path()).status, 0);
    return decodePng(scratch.file("plot.png"));
  }
  ScratchDir scratch;
};

TEST_F(RenderedTracedPlot, RestartsAreNoLinesAndUntracedPointsShowOrange) {
  if (!haveRenderer()) GTEST_SKIP() << "rsvg-convert is not installed";
  const Drawn d = draw(twoTracks());
  const Picture picture = render(d.svg);
  ASSERT_EQ(picture.height, static_cast<std::uint32_t>(d.frame.pictureHeight));
  const PlotFrame& f = d.frame;
  // Along the first track runs its chain.
  EXPECT_TRUE(isReddish(picture.at(f.columnOf(4.1), f.rowOf(0))));
  // Halfway along each restart's jump (the track's end to the lone point,
  // the lone point to the second track) nothing is drawn.
  const std::vector<std::int64_t>& restarts = d.traced.summary.restarts;
  for (std::size_t c = 1; c < restarts.size(); ++c) {
    const PlanarPoint& end = d.centroids.slots[restarts[c] - 1];
    const PlanarPoint& start = d.centroids.slots[restarts[c]];
    EXPECT_TRUE(isWhite(picture.at(f.columnOf((end.x + start.x) / 2),
                                   f.rowOf((end.y + start.y) / 2))))
        << "restart " << c;
  }
  EXPECT_TRUE(isOrange(picture.at(f.columnOf(29.8), f.rowOf(40))));
}

}  // namespace
}  // namespace orvidan::num

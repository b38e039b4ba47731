/*
 * Runs a TextParser once over a text held whole and gathers X and Y into a list whose room is set
 * aside beforehand from the number of line ends. The collector stores each point straight into
 * that list, and the parser's outcome is then copied into the result, a bad line as a view into
 * the caller's text.
 */
#include "text_points.h"

#include <algorithm>

#include "point_stream.h"

namespace orvidan::num {
namespace {

// Keeps X and Y in a PointList that has room for them all.
class ListCollector final : public PointConsumer {
 public:
  explicit ListCollector(PointList& points) : points_(points) {}
  bool begin(const SourceInfo&) override { return true; }
  bool point(double x, double y, std::span<const double>,
             std::span<const std::string_view>) override {
    // No bounds check is needed: there is a slot for each line, and a line gives at most one
    // point.
    points_.slots[points_.count++] = PlanarPoint{x, y};
    return true;
  }

 private:
  PointList& points_;
};

// An upper bound on the points of `text`: one per line.
std::int64_t countLines(std::string_view text) {
  // The one added is for a last line without a line end: "1 2\n3 4" holds one '\n' but two points.
  return static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

TextPoints parseTextPoints(std::string_view text, const TextColumns& columns) {
  TextPoints result;
  if (text.empty()) return result;
  if (!result.points.slots.allocate(countLines(text))) {
    result.status = TextStatus::noMemory;
    return result;
  }
  TextColumns xy = columns;
  xy.keepAttributes = false;
  ListCollector collector(result.points);
  TextParser parser(xy, collector);
  if (parser.feed(text)) parser.finish();
  const TextOutcome& outcome = parser.outcome();
  result.status = outcome.status;
  result.problem = outcome.problem;
  result.names = outcome.names;
  if (outcome.status == TextStatus::badLine || outcome.status == TextStatus::columns) {
    result.badLineNumber = outcome.lineNumber;
    result.badLine = text.substr(static_cast<std::size_t>(outcome.lineOffset),
                                 static_cast<std::size_t>(outcome.lineLength));
  }
  return result;
}

}  // namespace orvidan::num

// Fuzz target: the text import of orvidan-num on any text.
//
// The input bytes are the text. Checked on every input:
//   - the import ends with one of its statuses; a bad line is a line of the
//     text, numbered from 1, without its line end (and without a byte-order
//     mark on line 1), and no point comes from a line after it;
//   - the text fed to the streaming parser in blocks of 1, 2, 3, 7 and 64
//     bytes gives the same points and the same outcome as fed whole, and so
//     does the parse that keeps the other columns as attributes (which
//     reads every line on the general path, without the quick one);
//   - the points exported as text import again without a bad line, giving
//     the same number of points with the same bits (any NaN reads back as a
//     NaN), and exporting those gives the very same text.
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "byte_sink.h"
#include "fuzz_target.h"
#include "point_stream.h"
#include "points_text.h"
#include "string_sink.h"
#include "text_parser.h"
#include "text_points.h"

namespace {

using orvidan::fuzz::requireThat;
using orvidan::num::PointList;
using orvidan::num::TextOutcome;
using orvidan::num::TextParser;
using orvidan::num::TextPoints;
using orvidan::num::TextStatus;

using orvidan::num::testing::StringSink;

std::string exported(const PointList& points) {
  StringSink sink;
  requireThat(orvidan::num::writePointsText(points, sink), "export to memory succeeds");
  return sink.text;
}

bool sameCoordinate(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool samePoints(const PointList& a, const PointList& b) {
  if (a.count != b.count) return false;
  for (std::int64_t i = 0; i < a.count; ++i) {
    if (!sameCoordinate(a.slots[i].x, b.slots[i].x) || !sameCoordinate(a.slots[i].y, b.slots[i].y))
      return false;
  }
  return true;
}

// Keeps the coordinates of every point, bit for bit.
class BitsCollector final : public orvidan::num::PointConsumer {
 public:
  bool begin(const orvidan::num::SourceInfo&) override { return true; }
  bool point(double x, double y, std::span<const double>,
             std::span<const std::string_view>) override {
    bits.push_back(std::bit_cast<std::uint64_t>(x));
    bits.push_back(std::bit_cast<std::uint64_t>(y));
    return true;
  }
  std::vector<std::uint64_t> bits;
};

// The text fed to a parser in blocks of `block` bytes.
TextOutcome parsedInBlocks(std::string_view text, std::size_t block, BitsCollector& collector,
                           bool keepAttributes = false) {
  orvidan::num::TextColumns columns;
  columns.keepAttributes = keepAttributes;
  TextParser parser(columns, collector);
  bool going = true;
  for (std::size_t at = 0; going && at < text.size(); at += block) {
    going = parser.feed(text.substr(at, block));
  }
  if (going) parser.finish();
  return parser.outcome();
}

// The line of `text` numbered `number` from 1, without "\n" or "\r\n".
std::string_view lineOf(std::string_view text, std::int64_t number) {
  std::size_t start = 0;
  for (std::int64_t n = 1; n < number; ++n) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
  std::string_view line = text.substr(start, text.find('\n', start) - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  return line;
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TextPoints imported = orvidan::num::parseTextPoints(text);
  requireThat(imported.status == TextStatus::ok || imported.status == TextStatus::badLine ||
                  imported.status == TextStatus::columns,
              "a small text fits in memory");
  requireThat(imported.points.count >= 0 && imported.points.count <= imported.points.slots.size(),
              "the point list holds its points");
  if (imported.status != TextStatus::ok) {
    requireThat(imported.badLineNumber >= 1 && imported.points.count < imported.badLineNumber,
                "a bad line is numbered from 1 and follows the points");
    requireThat(imported.badLine.data() >= text.data() &&
                    imported.badLine.data() + imported.badLine.size() <= text.data() + text.size(),
                "the bad line lies inside the text");
    requireThat(imported.badLine == lineOf(text, imported.badLineNumber),
                "the bad line is the numbered line without its line end");
  }

  BitsCollector whole;
  const TextOutcome wholeOutcome = parsedInBlocks(text, text.size() + 1, whole);
  for (const std::size_t block : {1, 2, 3, 7, 64}) {
    BitsCollector parts;
    const TextOutcome outcome = parsedInBlocks(text, block, parts);
    requireThat(parts.bits == whole.bits && outcome.status == wholeOutcome.status &&
                    outcome.points == wholeOutcome.points &&
                    outcome.lineNumber == wholeOutcome.lineNumber &&
                    outcome.lineOffset == wholeOutcome.lineOffset &&
                    outcome.lineLength == wholeOutcome.lineLength &&
                    outcome.lineStart == wholeOutcome.lineStart &&
                    outcome.names == wholeOutcome.names,
                "the blocks the text comes in change nothing");
  }
  BitsCollector general;
  const TextOutcome generalOutcome = parsedInBlocks(text, text.size() + 1, general, true);
  requireThat(general.bits == whole.bits && generalOutcome.status == wholeOutcome.status &&
                  generalOutcome.lineNumber == wholeOutcome.lineNumber,
              "the quick path reads lines as the general path does");

  const std::string once = exported(imported.points);
  const TextPoints again = orvidan::num::parseTextPoints(once);
  requireThat(again.status == TextStatus::ok, "exported points import without a bad line");
  requireThat(samePoints(imported.points, again.points), "exported points read back identically");
  requireThat(exported(again.points) == once, "a second export gives the same text");
  return 0;
}

// Fuzz target: the text import of orvidan-num on any text.
//
// The input bytes are the text. Checked on every input:
//   - the import ends with one of its statuses; a bad line is a line of the
//     text, numbered from 1, without its line end, and no point comes from a
//     line after it;
//   - the points exported as text import again without a bad line, giving
//     the same number of points with the same bits (any NaN reads back as a
//     NaN), and exporting those gives the very same text.
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "byte_sink.h"
#include "points_text.h"
#include "text_points.h"

namespace {

using orvidan::fuzz::requireThat;
using orvidan::num::PointList;
using orvidan::num::TextPoints;
using orvidan::num::TextStatus;

class StringSink final : public orvidan::num::ByteSink {
 public:
  bool write(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
  std::string text;
};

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
  return line;
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TextPoints imported = orvidan::num::parseTextPoints(text);
  requireThat(imported.status == TextStatus::ok || imported.status == TextStatus::badLine,
              "a small text fits in memory");
  requireThat(imported.points.count >= 0 && imported.points.count <= imported.points.slots.size(),
              "the point list holds its points");
  if (imported.status == TextStatus::badLine) {
    requireThat(imported.badLineNumber >= 1 && imported.points.count < imported.badLineNumber,
                "a bad line is numbered from 1 and follows the points");
    requireThat(imported.badLine.data() >= text.data() &&
                    imported.badLine.data() + imported.badLine.size() <= text.data() + text.size(),
                "the bad line lies inside the text");
    requireThat(imported.badLine == lineOf(text, imported.badLineNumber),
                "the bad line is the numbered line without its line end");
  }

  const std::string once = exported(imported.points);
  const TextPoints again = orvidan::num::parseTextPoints(once);
  requireThat(again.status == TextStatus::ok, "exported points import without a bad line");
  requireThat(samePoints(imported.points, again.points), "exported points read back identically");
  requireThat(exported(again.points) == once, "a second export gives the same text");
  return 0;
}

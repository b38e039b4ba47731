#include "text_points.h"

#include <algorithm>
#include <utility>

#include "number_text.h"

namespace orvidan::num {
namespace {

// True for a blank or a tab, the only characters trimmed from fields.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// `text` without leading and trailing blanks and tabs; may become empty.
std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The two fields of a line, or a verdict that the line does not split into two.
struct Fields {
  bool two = false;
  std::string_view x;
  std::string_view y;
};

// Splits a trimmed, non-empty line at its one separator. A line holding a
// semicolon splits there; else one holding a comma splits there; else it
// splits at the run of blanks between two words.
Fields splitFields(std::string_view line) {
  Fields fields;
  for (const char separator : {';', ','}) {
    const std::size_t at = line.find(separator);
    if (at == std::string_view::npos) continue;
    fields.x = trimBlanks(line.substr(0, at));
    fields.y = trimBlanks(line.substr(at + 1));
    fields.two = fields.y.find(separator) == std::string_view::npos;
    return fields;
  }
  const auto blank = std::find_if(line.begin(), line.end(), isBlank);
  if (blank == line.end()) return fields;
  const std::size_t at = static_cast<std::size_t>(blank - line.begin());
  fields.x = line.substr(0, at);
  fields.y = trimBlanks(line.substr(at));
  fields.two = std::find_if(fields.y.begin(), fields.y.end(), isBlank) == fields.y.end();
  return fields;
}

// Reads number fields, turning a decimal comma into a point in a scratch
// block of its own when asked to.
class FieldReader {
 public:
  // Returns false when `field` is no number, or when it holds a decimal comma
  // and the scratch block cannot grow; `outOfMemory` tells the two apart.
  bool read(std::string_view field, bool decimalComma, double& value) {
    if (!decimalComma || field.find(',') == std::string_view::npos) {
      return parseNumber(field, value);
    }
    if (static_cast<std::int64_t>(field.size()) > scratch_.size() &&
        !scratch_.allocate(static_cast<std::int64_t>(field.size()))) {
      outOfMemory = true;
      return false;
    }
    std::replace_copy(field.begin(), field.end(), scratch_.data(), ',', '.');
    return parseNumber(std::string_view(scratch_.data(), field.size()), value);
  }

  bool outOfMemory = false;

 private:
  HeapArray<char> scratch_;
};

// True when some word of `line`, split at blanks, semicolons and (unless the
// line has a semicolon, which makes commas decimal) commas, is a number.
bool holdsNumber(std::string_view line, FieldReader& reader) {
  const bool decimalComma = line.find(';') != std::string_view::npos;
  const auto isSeparator = [decimalComma](char c) {
    return isBlank(c) || c == ';' || (c == ',' && !decimalComma);
  };
  auto at = line.begin();
  while (at != line.end()) {
    const auto wordEnd = std::find_if(at, line.end(), isSeparator);
    double ignored = 0.0;
    if (wordEnd != at &&
        reader.read(std::string_view(at, wordEnd), decimalComma, ignored)) {
      return true;
    }
    at = wordEnd == line.end() ? wordEnd : wordEnd + 1;
  }
  return false;
}

// An upper bound on the points of `text`: one per line.
std::int64_t countLines(std::string_view text) {
  // The + 1 covers a last line without a line end: "1 2\n3 4" has one '\n' but two lines.
  return static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

TextPoints parseTextPoints(std::string_view text) {
  TextPoints result;
  if (text.empty()) return result;
  if (!result.points.slots.allocate(countLines(text))) {
    result.status = TextStatus::noMemory;
    return result;
  }
  FieldReader reader;
  bool headerAllowed = true;
  std::int64_t lineNumber = 0;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    const std::size_t newline = text.find('\n', lineStart);
    const std::size_t lineEnd = newline == std::string_view::npos ? text.size() : newline;
    std::string_view raw = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    const std::string_view line = trimBlanks(raw);
    if (line.empty() || line.front() == '#') continue;
    const bool firstContent = std::exchange(headerAllowed, false);
    const Fields fields = splitFields(line);
    const bool decimalComma = line.find(';') != std::string_view::npos;
    PlanarPoint point;
    if (fields.two && reader.read(fields.x, decimalComma, point.x) &&
        reader.read(fields.y, decimalComma, point.y)) {
      result.points.slots[result.points.count++] = point;
      continue;
    }
    const bool header = firstContent && !reader.outOfMemory && !holdsNumber(line, reader);
    if (reader.outOfMemory) {
      result.status = TextStatus::noMemory;
      return result;
    }
    if (header) continue;
    result.status = TextStatus::badLine;
    result.badLineNumber = lineNumber;
    result.badLine = raw;
    return result;
  }
  return result;
}

}  // namespace orvidan::num

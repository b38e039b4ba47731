/*
 * Turns blocks of bytes into points for a PointConsumer. feed() cuts the bytes into lines, joining
 * in carry_ those that cross blocks, and passes each to line(). The first line that is neither
 * blank nor a comment or segment header goes to firstLine(), which leads to the choice of columns
 * and to begin(); later lines go to quickPoint() or points(), and both end in take(). After the
 * last feed() the caller must call finish(), for a last line without line feed and for begin() on
 * a text without data. Once stopped_ is set, nothing more is read and outcome_ holds the reason.
 */
#include "text_parser.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "header_names.h"
#include "number_text.h"

namespace orvidan::num {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::int64_t kFirstCarry = 4096;

// True when `text` holds a byte below 0x20 other than the tab, or 0x7f.
bool holdsControlBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

// The name of an attribute column without a name of its own.
std::string columnName(std::size_t column) { return "column" + std::to_string(column + 1); }

// True for an unquoted field that is wholly a unit in brackets or
// parentheses, "[m]" or "(m)".
bool isUnit(const TextField& field) {
  const std::string_view text = field.text;
  return !field.quoted && text.size() >= 2 &&
         ((text.front() == '[' && text.back() == ']') ||
          (text.front() == '(' && text.back() == ')'));
}

}  // namespace

TextParser::TextParser(const TextColumns& columns, PointConsumer& consumer)
    : columns_(columns), consumer_(consumer) {}

// A line wholly inside `bytes` is parsed in place; only one that began in an earlier block is
// copied. position_ counts the bytes taken and lineStart_ marks where the current line began in
// the whole input.
bool TextParser::feed(std::string_view bytes) {
  while (!stopped_ && !bytes.empty()) {
    const void* newline = std::memchr(bytes.data(), '\n', bytes.size());
    if (newline == nullptr) {
      position_ += static_cast<std::int64_t>(bytes.size());
      return keep(bytes);
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - bytes.data());
    const std::int64_t start = lineStart_;
    // Must come before lineStart_ moves on, because a line that proves too long is reported with
    // that offset.
    if (carried_ > 0 && !keep(bytes.substr(0, length))) return false;
    position_ += static_cast<std::int64_t>(length) + 1;
    lineStart_ = position_;
    if (carried_ > 0) {
      const std::string_view whole(carry_.data(), static_cast<std::size_t>(carried_));
      carried_ = 0;
      if (!line(whole, start)) return false;
    } else if (!line(bytes.substr(0, length), start)) {
      return false;
    }
    bytes.remove_prefix(length + 1);
  }
  return !stopped_;
}

bool TextParser::finish() {
  if (stopped_) return false;
  if (carried_ > 0) {
    const std::string_view whole(carry_.data(), static_cast<std::size_t>(carried_));
    carried_ = 0;
    if (!line(whole, lineStart_)) return false;
  }
  return begun_ || begin({});
}

// Adds `part` to the carried start of a line. A line that grows past
// kLongestLine is a bad line at once, before its end has been read.
bool TextParser::keep(std::string_view part) {
  const std::int64_t needed = carried_ + static_cast<std::int64_t>(part.size());
  if (needed > kLongestLine) {
    // line() will not see this line, so it is counted here.
    ++lineNumber_;
    std::string start(carry_.data(), std::min(static_cast<std::size_t>(carried_), kKeptLineBytes));
    start.append(part.substr(0, kKeptLineBytes - start.size()));
    stop(TextStatus::badLine, start, lineStart_);
    // stop() has noted the length of the shortened copy; this puts in the bytes met so far.
    outcome_.lineLength = needed;
    return false;
  }
  if (needed > carry_.size()) {
    HeapArray<char> larger;
    // Doubling limits the copying for a line spread over many feeds: 5000 bytes needed with 4096
    // at hand ask for 8192, as far as kLongestLine allows.
    if (!larger.allocate(std::min(kLongestLine, std::max({kFirstCarry, needed, 2 * carry_.size()})))) {
      return stop(TextStatus::noMemory, {}, lineStart_);
    }
    if (carried_ > 0) std::memcpy(larger.data(), carry_.data(), static_cast<std::size_t>(carried_));
    carry_ = std::move(larger);
  }
  if (!part.empty()) std::memcpy(carry_.data() + carried_, part.data(), part.size());
  carried_ = needed;
  return true;
}

bool TextParser::line(std::string_view raw, std::int64_t offset) {
  ++lineNumber_;
  // A line found whole in one block has not been through keep(), so the limit is tested here as
  // well.
  if (static_cast<std::int64_t>(raw.size()) > kLongestLine) {
    return stop(TextStatus::badLine, raw, offset);
  }
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  // Only the very first line can carry the mark; offset moves on by its 3 bytes so that it still
  // points at the start of `raw`.
  if (lineNumber_ == 1 && raw.starts_with(kByteOrderMark)) {
    raw.remove_prefix(kByteOrderMark.size());
    offset += static_cast<std::int64_t>(kByteOrderMark.size());
  }
  double x = 0.0;
  double y = 0.0;
  // quickPoint() fills neither values_ nor texts_, hence only without attributes; it needs the
  // columns, hence only after begin(). When it returns false, x and y may hold leftovers and are
  // not used.
  if (begun_ && !columns_.keepAttributes && quickPoint(raw, x, y)) return take(x, y);
  const std::string_view trimmed = trimBlanks(raw);
  if (trimmed.empty()) return true;
  if (trimmed.front() == '#') {
    ++outcome_.comments;
    return true;
  }
  if (trimmed.front() == '>') {
    ++outcome_.segmentHeaders;
    return true;
  }
  if (!begun_) return firstLine(raw, trimmed, offset);
  return points(raw, trimmed, offset);
}

// The common line of numbers split at blanks or at commas, read in one pass:
// the line holds no semicolon or quote (which would make FieldSplitter split
// it otherwise), does not start with '#', its X and Y fields are plain
// decimals, and its other fields are split the same way whichever rule
// applies (no blanks inside a comma field, no comma between blank fields).
// Anything else returns false for the general path to decide; a line this
// takes, the general path reads to the same X and Y.
bool TextParser::quickPoint(std::string_view line, double& x, double& y) const {
  const char* at = line.data();
  const char* const end = at + line.size();
  char separator = '\0';  // ',' or ' ' once the first field has shown which
  bool haveX = false;
  bool haveY = false;
  // Runs to the end of the line even when X and Y are already read, because a later semicolon or
  // quote changes how the whole line is split: "1,5;2,5" is refused here, and points() reads 1.5
  // and 2.5 from columns 1 and 2.
  for (int column = 0;; ++column) {
    while (at < end && isBlank(*at)) ++at;
    if (at == end) break;
    if (column == 0 && *at == '#') return false;
    if (column == xColumn_ || column == yColumn_) {
      const bool negative = *at == '-';
      if (negative || *at == '+') ++at;
      double value = 0.0;
      at = readPlainDecimal(at, end, value);
      if (at == nullptr) return false;
      (column == xColumn_ ? x : y) = negative ? -value : value;
      (column == xColumn_ ? haveX : haveY) = true;
    } else {
      for (; at < end && !isBlank(*at) && *at != ','; ++at) {
        if (*at == ';' || *at == '"') return false;
      }
    }
    const char* const fieldEnd = at;
    while (at < end && isBlank(*at)) ++at;
    if (at == end) break;
    if (*at == ',') {
      if (separator == ' ') return false;
      separator = ',';
      ++at;
    } else {
      // Refuses a blank inside a comma field ("1,2 3") and a number with something other than a
      // blank or comma right behind it, where at == fieldEnd.
      if (separator == ',' || at == fieldEnd) return false;
      separator = ' ';
    }
  }
  return haveX && haveY;
}

bool TextParser::take(double x, double y) {
  // Until some attribute has turned out to hold text, the consumer gets an empty span. The views
  // in texts_ refer to the current line or to unescaped_ and are good only during this call.
  const std::span<const std::string_view> texts =
      anyText_ ? std::span<const std::string_view>(texts_) : std::span<const std::string_view>();
  if (!consumer_.point(x, y, values_, texts)) {
    stopped_ = true;
    outcome_.status = TextStatus::stopped;
    return false;
  }
  ++outcome_.points;
  return true;
}

bool TextParser::firstLine(std::string_view raw, std::string_view trimmed, std::int64_t offset) {
  bool header = !holdsControlBytes(trimmed);
  if (header) {
    FieldSplitter fields(trimmed);
    TextField field;
    double ignored = 0.0;
    // One number is enough to make the line data: "x,y,1" is no header.
    while (header && fields.next(field)) {
      header = !reader_.number(field, fields.decimalComma(field), ignored);
    }
    // number() also returns false when memory runs out, which would pass for a name, so this is
    // asked before the verdict is used.
    if (reader_.outOfMemory) return stop(TextStatus::noMemory, raw, offset);
    header = header && !fields.malformed();
  }
  return header ? useHeader(raw, trimmed, offset) : useFirstPoints(raw, trimmed, offset);
}

bool TextParser::useHeader(std::string_view raw, std::string_view trimmed, std::int64_t offset) {
  std::vector<std::string>& names = outcome_.names;
  FieldSplitter fields(trimmed);
  TextField field;
  while (fields.next(field)) {
    // In "X [m] Y [m]" the blanks give four fields; joining each unit to the name before it leaves
    // two names, so that they line up with the columns of the numbers.
    if (fields.blankSeparated() && !names.empty() && isUnit(field)) {
      names.back().append(" ").append(field.text);
    } else {
      names.push_back(FieldReader::name(field));
    }
  }
  const int count = static_cast<int>(names.size());

  // The column of one axis: chosen by number or name, else spelled so.
  const auto find = [&](const ColumnChoice& choice, Axis axis, bool& unknown, bool& unnamed) {
    // A number wins over a name and is not held against the header's width; a line without that
    // column is refused later by points().
    if (choice.number > 0) return choice.number - 1;
    for (int column = 0; column < count; ++column) {
      const std::string& name = names[static_cast<std::size_t>(column)];
      if (choice.name.empty() ? axisOfName(name) == axis : sameName(name, choice.name)) {
        return column;
      }
    }
    (choice.name.empty() ? unnamed : unknown) = true;
    return -1;
  };
  bool unknownX = false, unknownY = false, unnamedX = false, unnamedY = false;
  const int x = find(columns_.x, Axis::x, unknownX, unnamedX);
  const int y = find(columns_.y, Axis::y, unknownY, unnamedY);
  if (unknownX || unknownY) {
    outcome_.problem = ColumnProblem::unknownName;
    outcome_.x = unknownX;
    outcome_.y = !unknownX;
    return stop(TextStatus::columns, raw, offset);
  }
  if (unnamedX || unnamedY) {
    outcome_.problem = ColumnProblem::notNamed;
    outcome_.x = unnamedX;
    outcome_.y = unnamedY;
    return stop(TextStatus::columns, raw, offset);
  }
  if (!takeColumns(x, y, raw, offset)) return false;
  std::vector<std::string> attributes;
  if (columns_.keepAttributes) {
    // Maps a column to its attribute, or to -1. The first height column takes attribute 0 wherever
    // it stands: "id,x,y,h" gives the attributes z and id and the map {1, -1, -1, 0}.
    attributeOf_.assign(names.size(), -1);
    for (int column = 0; column < count; ++column) {
      if (column != x && column != y && axisOfName(names[static_cast<std::size_t>(column)]) == Axis::z) {
        attributeOf_[static_cast<std::size_t>(column)] = 0;
        attributes.emplace_back("z");
        break;
      }
    }
    for (int column = 0; column < count; ++column) {
      const auto at = static_cast<std::size_t>(column);
      if (column == x || column == y || attributeOf_[at] >= 0) continue;
      attributeOf_[at] = static_cast<int>(attributes.size());
      attributes.push_back(names[at].empty() ? columnName(at) : names[at]);
    }
  }
  return begin(std::move(attributes));
}

bool TextParser::useFirstPoints(std::string_view raw, std::string_view trimmed,
                                std::int64_t offset) {
  const bool namedX = columns_.x.number == 0 && !columns_.x.name.empty();
  const bool namedY = columns_.y.number == 0 && !columns_.y.name.empty();
  if (namedX || namedY) {
    outcome_.problem = ColumnProblem::nameWithoutHeader;
    outcome_.x = namedX;
    outcome_.y = !namedX;
    return stop(TextStatus::columns, raw, offset);
  }
  // Columns count from 0 here. Each default holds on its own, so --x 2 alone gives 1 for both,
  // which takeColumns() refuses as the same column 2.
  const int x = columns_.x.number > 0 ? columns_.x.number - 1 : 0;
  const int y = columns_.y.number > 0 ? columns_.y.number - 1 : 1;
  if (!takeColumns(x, y, raw, offset)) return false;
  std::vector<std::string> attributes;
  if (columns_.keepAttributes) {
    FieldSplitter fields(trimmed);
    TextField field;
    std::size_t count = 0;
    while (fields.next(field)) ++count;
    attributeOf_.assign(count, -1);
    // The third column passes for heights only where the user chose neither X nor Y: "1 2 3 4"
    // then gives the attributes z and column4.
    const bool heights = !columns_.x.given() && !columns_.y.given() && count >= 3;
    for (std::size_t column = 0; column < count; ++column) {
      if (static_cast<int>(column) == x || static_cast<int>(column) == y) continue;
      attributeOf_[column] = static_cast<int>(attributes.size());
      attributes.push_back(heights && column == 2 ? "z" : columnName(column));
    }
  }
  return begin(std::move(attributes)) && points(raw, trimmed, offset);
}

bool TextParser::takeColumns(int x, int y, std::string_view raw, std::int64_t offset) {
  if (x == y) {
    outcome_.problem = ColumnProblem::sameColumn;
    outcome_.column = x + 1;
    return stop(TextStatus::columns, raw, offset);
  }
  xColumn_ = x;
  yColumn_ = y;
  return true;
}

bool TextParser::begin(std::vector<std::string> attributes) {
  SourceInfo info;
  info.attributes = std::move(attributes);
  // A text declares no types: a column of whole numbers is taken for codes,
  // but for the measures named as LAS names them (heights, intensity, time).
  for (const std::string& name : info.attributes) {
    const bool measure = axisOfName(name) == Axis::z || sameName(name, "intensity") ||
                         sameName(name, "gps_time");
    info.kinds.push_back(measure ? AttributeKind::measure : AttributeKind::untyped);
    reading_.push_back(measure ? Reading::numbers : Reading::untyped);
  }
  values_.assign(info.attributes.size(), std::numeric_limits<double>::quiet_NaN());
  texts_.assign(info.attributes.size(), {});
  unescaped_.assign(info.attributes.size(), {});
  // Fields after this column are not split off at all; an empty attributeOf_ adds -1 and leaves X
  // and Y to decide.
  lastColumn_ = std::max({xColumn_, yColumn_, static_cast<int>(attributeOf_.size()) - 1});
  begun_ = true;
  if (consumer_.begin(info)) return true;
  stopped_ = true;
  outcome_.status = TextStatus::stopped;
  return false;
}

bool TextParser::points(std::string_view raw, std::string_view trimmed, std::int64_t offset) {
  FieldSplitter fields(trimmed);
  TextField field;
  double x = 0.0;
  double y = 0.0;
  bool haveX = false;
  bool haveY = false;
  // Clears the values of the line before, so an attribute that is missing or unreadable is NaN
  // rather than stale.
  std::fill(values_.begin(), values_.end(), std::numeric_limits<double>::quiet_NaN());
  if (anyText_) std::fill(texts_.begin(), texts_.end(), std::string_view());
  int seen = 0;  // the fields read
  bool badNumber = false;
  for (int column = 0; column <= lastColumn_ && fields.next(field); ++column) {
    ++seen;
    if (column == xColumn_) {
      badNumber = !reader_.number(field, fields.decimalComma(field), x);
      if (badNumber) break;
      haveX = true;
    } else if (column == yColumn_) {
      badNumber = !reader_.number(field, fields.decimalComma(field), y);
      if (badNumber) break;
      haveY = true;
    } else if (static_cast<std::size_t>(column) < attributeOf_.size() &&
               attributeOf_[static_cast<std::size_t>(column)] >= 0) {
      const auto a = static_cast<std::size_t>(attributeOf_[static_cast<std::size_t>(column)]);
      double value = 0.0;
      if (reading_[a] == Reading::texts) {
        texts_[a] = textOf(field, a);
      } else if (reader_.number(field, fields.decimalComma(field), value)) {
        values_[a] = value;
      } else if (reading_[a] == Reading::untyped && !field.text.empty() && !reader_.outOfMemory) {
        // From the first field that is no number the attribute is text for the rest of the input;
        // a later "12" is passed as text too. Points already handed over keep their numbers, and
        // an empty field decides nothing.
        reading_[a] = Reading::texts;
        anyText_ = true;
        texts_[a] = textOf(field, a);
      }
    }
  }
  if (reader_.outOfMemory) return stop(TextStatus::noMemory, raw, offset);
  if (!haveX || !haveY) {
    // A line too short for the column of X or Y says which one it lacks.
    const int missing = !haveX ? xColumn_ : yColumn_;
    // seen is the count of fields read and missing counts from 0, so missing >= seen means that
    // the column was not reached; for the line "5" with Y in column 2 that is 1 >= 1.
    if (!badNumber && missing >= seen) {
      outcome_.missingColumn = missing + 1;
      outcome_.fieldCount = seen;
      outcome_.x = !haveX;
      outcome_.y = haveX;
    }
    return stop(TextStatus::badLine, raw, offset);
  }
  return take(x, y);
}

std::string_view TextParser::textOf(const TextField& field, std::size_t attribute) {
  if (!field.quoted || field.text.find('"') == std::string_view::npos) return field.text;
  // One string per attribute, so that two such fields on one line do not overwrite each other
  // while texts_ refers to both.
  unescaped_[attribute] = FieldReader::name(field);
  return unescaped_[attribute];
}

// Returns false so that callers can return it directly. The start of the line is copied, since
// `raw` is a view that may not outlive the call.
bool TextParser::stop(TextStatus status, std::string_view raw, std::int64_t offset) {
  stopped_ = true;
  outcome_.status = status;
  outcome_.lineNumber = lineNumber_;
  outcome_.lineOffset = offset;
  outcome_.lineLength = static_cast<std::int64_t>(raw.size());
  outcome_.lineStart.assign(raw.substr(0, kKeptLineBytes));
  return false;
}

}  // namespace orvidan::num

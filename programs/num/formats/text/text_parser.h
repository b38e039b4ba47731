// TextParser: points from text with columns, parsed as the text arrives in
// blocks of any size, into a PointConsumer. Pure: no I/O, no messages; the
// caller feeds the bytes and reports the outcome.
//
// The format, one point a line: lines end in "\n" (a "\r" before it is
// dropped); a UTF-8 byte-order mark before the first line is skipped. Blank
// lines are skipped; so are, and counted, lines whose first non-blank character
// is '#' (comments) or '>' (the segment headers of GMT's multi-segment text, as
// survey exports write them too). Fields are split as text_fields.h describes.
// The first other line is a header when none of its fields is a number and it
// holds no control bytes (bytes below 0x20 but the tab, and 0x7f); its names
// choose the columns (header_names.h) unless TextColumns does. On a header
// split at blanks, a field that is wholly a unit in brackets or parentheses
// ("[m]", "(m)") belongs to the field before it: "X [m] Y [m]" names two
// columns, "X [m]" and "Y [m]". Without a header, X and Y are columns 1 and 2
// (or those chosen by number) and a third column is Z. Columns that are not
// read are ignored whatever they hold. A column kept as an attribute is untyped
// (point_stream.h) but for the measures named as LAS names them (heights,
// intensity, GPS time), where a field that is no number gives NaN: from its
// first field that is neither empty nor a number on, the column passes its
// fields as texts, a doubled quote of a quoted field read as one. A line longer
// than kLongestLine bytes, or one whose X or Y field is missing or no number,
// is a bad line and stops the parse. Lines of plain decimals split at blanks or
// at commas, the bulk of large texts, are read on a quick path of one pass;
// whatever it does not take goes the general way, to the same result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "heap_array.h"
#include "point_stream.h"
#include "text_columns.h"
#include "text_fields.h"

namespace orvidan::num {

inline constexpr std::int64_t kLongestLine = std::int64_t{1} << 20;

enum class TextStatus {
  ok,        // every line was read
  badLine,   // the line `lineNumber` is no point
  columns,   // the columns of X and Y cannot be had (`problem` says why)
  stopped,   // the consumer stopped the parse
  noMemory,  // a line or a number could not be given room
};

enum class ColumnProblem {
  none,
  notNamed,           // the header names no column for an axis (`x`, `y` tell which)
  unknownName,        // the header has no column of the name chosen for `x` (or `y`)
  nameWithoutHeader,  // a column was chosen by name (`x` or `y`) but the text has no header
  sameColumn,         // X and Y would be the one column `column`
};

struct TextOutcome {
  TextStatus status = TextStatus::ok;
  std::int64_t points = 0;       // the points passed to the consumer
  // For badLine and columns: the line concerned (the header, or the first
  // line of points), counted from 1, and where it starts in the text.
  std::int64_t lineNumber = 0;
  std::int64_t lineOffset = 0;
  std::int64_t lineLength = 0;   // without its line end; more than kLongestLine when cut
  std::string lineStart;         // its first kKeptLineBytes bytes
  ColumnProblem problem = ColumnProblem::none;
  bool x = false;                // the problem concerns X
  bool y = false;                // the problem concerns Y
  int column = 0;                // for sameColumn, counted from 1
  std::vector<std::string> names;  // the header's names, when there is a header
  // For a bad line too short for its X or Y column: that column, counted
  // from 1 (`x`, `y` tell which axis), and the fields the line has; 0 else.
  int missingColumn = 0;
  int fieldCount = 0;
  std::int64_t comments = 0;        // '#' lines skipped
  std::int64_t segmentHeaders = 0;  // '>' lines skipped
};

inline constexpr std::size_t kKeptLineBytes = 256;

class TextParser {
 public:
  TextParser(const TextColumns& columns, PointConsumer& consumer);
  TextParser(const TextParser&) = delete;
  TextParser& operator=(const TextParser&) = delete;

  // Parses the next bytes of the text. Returns false once the parse has
  // stopped (a bad line, a column problem, the consumer, memory).
  bool feed(std::string_view bytes);

  // Ends the text: parses a last line without a line end and, for a text
  // without points, begins the consumer. Returns false when the parse stopped.
  bool finish();

  const TextOutcome& outcome() const { return outcome_; }

 private:
  bool keep(std::string_view part);
  bool line(std::string_view raw, std::int64_t offset);
  bool firstLine(std::string_view raw, std::string_view trimmed, std::int64_t offset);
  bool useHeader(std::string_view raw, std::string_view trimmed, std::int64_t offset);
  bool useFirstPoints(std::string_view raw, std::string_view trimmed, std::int64_t offset);
  // Makes x and y (from 0) the columns of X and Y; stops when they are one.
  bool takeColumns(int x, int y, std::string_view raw, std::int64_t offset);
  bool begin(std::vector<std::string> attributes);
  bool points(std::string_view raw, std::string_view trimmed, std::int64_t offset);
  bool quickPoint(std::string_view line, double& x, double& y) const;
  bool take(double x, double y);
  bool stop(TextStatus status, std::string_view raw, std::int64_t offset);

  const TextColumns columns_;
  PointConsumer& consumer_;
  TextOutcome outcome_;
  FieldReader reader_;
  HeapArray<char> carry_;          // the start of a line that a block cut
  std::int64_t carried_ = 0;
  std::int64_t position_ = 0;      // the bytes fed so far
  std::int64_t lineNumber_ = 0;    // the lines begun so far
  std::int64_t lineStart_ = 0;     // where the unfinished line starts
  bool stopped_ = false;
  bool begun_ = false;             // the columns are known and the consumer begun
  int xColumn_ = 0;                // counted from 0
  int yColumn_ = 1;
  int lastColumn_ = 1;             // the last column read
  // What an attribute's fields are read as: numbers alone (a measure),
  // numbers until a text (untyped), texts (since a field that was no number).
  enum class Reading : unsigned char { numbers, untyped, texts };

  std::string_view textOf(const TextField& field, std::size_t attribute);

  std::vector<int> attributeOf_;   // per column: its attribute's index, or -1
  std::vector<Reading> reading_;   // per attribute
  std::vector<double> values_;     // the attributes of the current point
  std::vector<std::string_view> texts_;  // their texts, into the line or unescaped_
  std::vector<std::string> unescaped_;   // per attribute: a quoted field without its doubled quotes
  bool anyText_ = false;                 // some attribute reads texts
};

}  // namespace orvidan::num

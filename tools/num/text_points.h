// Reading a field of points from text, one point a line. A pure function of
// the bytes it is given: no I/O, no global state. The caller owns the text;
// the result owns its points and refers back into the text for a bad line.
//
// The format: lines end in "\n" (a "\r" before it is dropped). A line holds X
// and Y separated by blanks and tabs, by one comma or by one semicolon, with
// blanks allowed around a comma or semicolon. On a line with a semicolon a
// comma is a decimal comma ("1,5;2,25" is X 1.5, Y 2.25). Blank lines and lines
// whose first non-blank character is '#' are skipped, and so is the first other
// line when none of its fields is a number (a header). Numbers are read as
// parseNumber reads them.
#pragma once

#include <cstdint>
#include <string_view>

#include "planar_point.h"

namespace orvidan::num {

enum class TextStatus {
  ok,        // every line was read
  badLine,   // `badLineNumber` is the first line that is no point
  noMemory,  // the points could not be given room
};

struct TextPoints {
  TextStatus status = TextStatus::ok;
  PointList points;              // the points of the lines before any bad one
  std::int64_t badLineNumber = 0;  // counted from 1; 0 unless badLine
  std::string_view badLine;      // that line without its line end, inside the text
};

// Parses `text` into points, in the order of their lines, stopping at the
// first line that is neither a point, blank, a comment nor the header. An
// empty text gives no points and the status ok.
TextPoints parseTextPoints(std::string_view text);

}  // namespace orvidan::num

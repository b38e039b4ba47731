// Reading a field of points from a text held whole in memory: the text
// format of text_parser.h, for tests and for checking the parser on any
// bytes. A pure function of the bytes: no I/O, no global state. The caller
// owns the text; the result owns its points and refers back into the text for
// a bad line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "planar_point.h"
#include "text_columns.h"
#include "text_parser.h"

namespace orvidan::num {

struct TextPoints {
  TextStatus status = TextStatus::ok;
  PointList points;                // the points of the lines before any bad one
  std::int64_t badLineNumber = 0;  // counted from 1; 0 unless badLine or columns
  std::string_view badLine;        // that line without its line end, inside the text
  ColumnProblem problem = ColumnProblem::none;
  std::vector<std::string> names;  // the header's names, when there is one
};

// Parses `text` into points (X and Y; no attributes), in the order of their
// lines, stopping at the first line that is neither a point, blank, a comment
// nor the header. An empty text gives no points and the status ok.
TextPoints parseTextPoints(std::string_view text, const TextColumns& columns = {});

}  // namespace orvidan::num

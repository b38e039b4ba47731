// Which column of a source holds X or Y, as the user chose it (--x, --y): a
// header name or a 1-based column number. A plain value; a name refers to
// characters the caller keeps alive (a command-line word).
#pragma once

#include <string_view>

namespace orvidan::num {

struct ColumnChoice {
  int number = 0;          // a column counted from 1, or 0
  std::string_view name;   // a header name, when number is 0; empty: no choice

  bool given() const { return number > 0 || !name.empty(); }
};

// Reads an option's argument: decimal digits are a column number, anything
// else a header name. Returns false for an empty word, for 0 and for a number
// too large to be a column.
bool parseColumnChoice(std::string_view word, ColumnChoice& choice);

}  // namespace orvidan::num

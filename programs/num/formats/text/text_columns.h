// Which columns of a text hold X and Y: a choice of the user (--x, --y: a
// header name or a 1-based column number) or, without one, the header's
// common spellings or, without a header, columns 1 and 2. Plain values; a
// name refers to characters the caller keeps alive (a command-line word).
#pragma once

#include <string_view>

namespace orvidan::num {

struct ColumnChoice {
  int number = 0;          // a column counted from 1, or 0
  std::string_view name;   // a header name, when number is 0; empty: no choice

  bool given() const { return number > 0 || !name.empty(); }
};

struct TextColumns {
  ColumnChoice x;
  ColumnChoice y;
  // True to pass the other columns to the consumer as attributes ("z" first
  // where there is a height column); false to read only X and Y.
  bool keepAttributes = false;
};

// Reads an option's argument: decimal digits are a column number, anything
// else a header name. Returns false for an empty word, for 0 and for a number
// too large to be a column.
bool parseColumnChoice(std::string_view word, ColumnChoice& choice);

}  // namespace orvidan::num

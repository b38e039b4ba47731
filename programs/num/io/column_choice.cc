/*
 * Sorts a word into a column number or a header name in one pass over its characters.
 */
#include "column_choice.h"

namespace orvidan::num {

bool parseColumnChoice(std::string_view word, ColumnChoice& choice) {
  constexpr int kMostColumns = 1'000'000;
  choice = ColumnChoice();
  if (word.empty()) return false;
  int number = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') {
      choice.name = word;
      return true;
    }
    number = number * 10 + (c - '0');
    // Tested after each digit, so the next multiplication starts from at most 1'000'000 and cannot
    // overflow.
    if (number > kMostColumns) return false;
  }
  if (number == 0) return false;
  choice.number = number;
  return true;
}

}  // namespace orvidan::num

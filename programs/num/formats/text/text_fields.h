// The fields of one line of text and the numbers and names in them. Pure:
// the splitter refers into the caller's line, the reader owns a scratch block
// for decimal commas.
//
// A line's separator is its first kind found outside quotes: a semicolon,
// else a comma, else runs of blanks and tabs. Blanks around a field are not
// part of it. A field may be quoted as RFC 4180 has it ("1,5", "a ""b"""),
// ending on the same line. A separator at the very end of the line ends it
// without starting an empty field ("1,2," is two fields). A comma inside a
// number is a decimal comma where it cannot be a separator: on a line split
// at semicolons, and inside quotes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "heap_array.h"

namespace orvidan::num {

struct TextField {
  std::string_view text;  // without quotes and blanks around; "" still doubled
  bool quoted = false;
};

class FieldSplitter {
 public:
  // Starts on `line`: trimmed of blanks, not empty, no line end.
  explicit FieldSplitter(std::string_view line);

  // The next field, or false at the end of the line or at a quoted field that
  // is not closed or not followed by a separator (malformed() tells).
  bool next(TextField& field);

  bool malformed() const { return malformed_; }

  // True when a comma in `field` is a decimal comma.
  bool decimalComma(const TextField& field) const { return separator_ == ';' || field.quoted; }

  // True when the line is split at runs of blanks and tabs.
  bool blankSeparated() const { return separator_ == ' '; }

 private:
  void skipBlanks();

  std::string_view line_;
  std::size_t at_ = 0;
  char separator_ = ' ';  // ';', ',' or ' ' for runs of blanks and tabs
  bool done_ = false;
  bool malformed_ = false;
};

// Reads fields as numbers (as parseNumber reads them) and as names.
class FieldReader {
 public:
  // False when the field is no number, or when it holds a decimal comma and
  // the scratch block cannot grow; outOfMemory tells the two apart.
  bool number(const TextField& field, bool decimalComma, double& value);

  // The field's text, a doubled quote of a quoted field read as one.
  static std::string name(const TextField& field);

  bool outOfMemory = false;

 private:
  HeapArray<char> scratch_;
};

// True for a blank or a tab, the only characters trimmed from fields.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// `text` without leading and trailing blanks and tabs; may become empty.
std::string_view trimBlanks(std::string_view text);

}  // namespace orvidan::num

/*
 * Maps a table's header name to the axis it stands for. axisOfName() trims the blanks, takes off a
 * final unit and then compares what is left with the entries of kSpellings, ignoring the case; a
 * name that matches none gives Axis::none.
 */
#include "header_names.h"

#include <cstddef>

#include "text_fields.h"

namespace orvidan::num {
namespace {

struct Spelling {
  std::string_view name;
  Axis axis;
};

constexpr Spelling kSpellings[] = {
    {"x", Axis::x},         {"e", Axis::x},         {"east", Axis::x},
    {"easting", Axis::x},   {"lon", Axis::x},       {"lng", Axis::x},
    {"long", Axis::x},      {"longitude", Axis::x}, {"y", Axis::y},
    {"n", Axis::y},         {"north", Axis::y},     {"northing", Axis::y},
    {"lat", Axis::y},       {"latitude", Axis::y},  {"z", Axis::z},
    {"h", Axis::z},         {"height", Axis::z},    {"elevation", Axis::z},
    {"elev", Axis::z},      {"alt", Axis::z},       {"altitude", Axis::z},
};

// Changes ASCII letters alone, whatever the locale, so the other bytes of a UTF-8 name are
// compared as they are.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The name without a final unit in brackets or parentheses.
std::string_view withoutUnit(std::string_view name) {
  if (name.size() < 2) return name;
  const char close = name.back();
  const char open = close == ']' ? '[' : close == ')' ? '(' : '\0';
  if (open == '\0') return name;
  const std::size_t at = name.rfind(open);
  // A name that is all unit, such as "[m]", is kept whole; "Easting (m)" has its '(' at 8 and
  // becomes "Easting".
  if (at == std::string_view::npos || at == 0) return name;
  return trimBlanks(name.substr(0, at));
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Axis axisOfName(std::string_view name) {
  const std::string_view bare = withoutUnit(trimBlanks(name));
  for (const Spelling& spelling : kSpellings) {
    if (sameName(bare, spelling.name)) return spelling.axis;
  }
  return Axis::none;
}

}  // namespace orvidan::num

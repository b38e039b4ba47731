#include "crs_text.h"

namespace orvidan::num {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True for "EPSG:" and one to nine digits, the prefix in any letter case.
bool isEpsgCode(std::string_view text) {
  constexpr std::string_view kPrefix = "epsg:";
  if (text.size() <= kPrefix.size() || text.size() > kPrefix.size() + 9) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kPrefix[i]) return false;
  }
  for (const char c : text.substr(kPrefix.size())) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// True for a keyword of letters, digits and underscores followed by its
// contents in brackets or parentheses: the shape of every WKT.
bool looksLikeWkt(std::string_view text) {
  std::size_t at = 0;
  if (text.empty() || !isLetter(text[0])) return false;
  while (at < text.size() && (isLetter(text[at]) || isDigit(text[at]) || text[at] == '_')) ++at;
  if (at == text.size() || (text[at] != '[' && text[at] != '(')) return false;
  return text.back() == (text[at] == '[' ? ']' : ')');
}

// The WKT keyword at `at` (letters, digits, underscores), moving past it.
std::string_view keywordAt(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && (isLetter(text[at]) || isDigit(text[at]) || text[at] == '_')) ++at;
  return text.substr(start, at - start);
}

bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The outermost keywords of the coordinate systems of WKT 1 and WKT 2.
constexpr std::string_view kCrsKeywords[] = {
    // WKT 1
    "PROJCS", "GEOGCS", "GEOCCS", "VERT_CS", "COMPD_CS", "LOCAL_CS", "FITTED_CS",
    // WKT 2
    "PROJCRS", "PROJECTEDCRS", "GEOGCRS", "GEOGRAPHICCRS", "GEODCRS", "GEODETICCRS", "VERTCRS",
    "VERTICALCRS", "COMPOUNDCRS", "ENGCRS", "ENGINEERINGCRS", "PARAMETRICCRS", "TIMECRS",
    "DERIVEDPROJCRS", "IMAGECRS", "BOUNDCRS"};

// True for WKT as parseCrsText describes it: a system's keyword, its
// contents in balanced brackets that open with the quoted name (a BOUNDCRS
// opens with its source system), every quote closed, nothing after the last
// bracket, no control character but blanks.
bool wellFormedWkt(std::string_view text) {
  std::size_t at = 0;
  const std::string_view keyword = keywordAt(text, at);
  bool known = false;
  for (const std::string_view name : kCrsKeywords) known = known || sameWord(keyword, name);
  if (!known || at == text.size() || (text[at] != '[' && text[at] != '(')) return false;
  std::size_t first = at + 1;
  while (first < text.size() && isSpace(text[first])) ++first;
  if (first == text.size() || (text[first] != '"' && !sameWord(keyword, "BOUNDCRS"))) return false;
  int depth = 0;
  bool quoted = false;
  for (; at < text.size(); ++at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if ((c < 0x20 && !isSpace(static_cast<char>(c))) || c == 0x7f) return false;
    if (quoted) {
      // A doubled quote inside a name closes and opens it again.
      quoted = c != '"';
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '(') {
      ++depth;
    } else if (c == ']' || c == ')') {
      if (--depth == 0) return at + 1 == text.size();
    }
  }
  return false;
}

// The code of an authority's contents `"EPSG",32633` or `"EPSG","32633"`
// starting at `at`, or 0 for another authority.
unsigned epsgOfAuthority(std::string_view text, std::size_t at) {
  if (text.compare(at, 6, "\"EPSG\"") != 0 && text.compare(at, 6, "\"epsg\"") != 0) return 0;
  at += 6;
  while (at < text.size() && (text[at] == ',' || text[at] == '"' || isSpace(text[at]))) ++at;
  unsigned code = 0;
  int digits = 0;
  for (; at < text.size() && isDigit(text[at]) && digits < 9; ++at, ++digits) {
    code = code * 10 + static_cast<unsigned>(text[at] - '0');
  }
  return digits > 0 ? code : 0;
}

// The code of the last AUTHORITY or ID directly inside the outermost
// keyword of the WKT `text`, or 0.
unsigned outermostEpsg(std::string_view text) {
  unsigned code = 0;
  int depth = 0;
  bool quoted = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (quoted) {
      quoted = c != '"';
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '(') {
      ++depth;
    } else if (c == ']' || c == ')') {
      --depth;
    } else if (depth == 1 && isLetter(c) && (at == 0 || !isLetter(text[at - 1]))) {
      const std::string_view word = keywordAt(text, at);
      if (at < text.size() && (text[at] == '[' || text[at] == '(') &&
          (sameWord(word, "AUTHORITY") || sameWord(word, "ID"))) {
        code = epsgOfAuthority(text, at + 1);
      }
      --at;
    }
  }
  return code;
}

}  // namespace

std::string_view trimSpace(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

unsigned epsgCodeOf(std::string_view crs) {
  crs = trimSpace(crs);
  if (!isEpsgCode(crs)) return 0;
  unsigned code = 0;
  for (const char c : crs.substr(5)) code = code * 10 + static_cast<unsigned>(c - '0');
  return code;
}

bool isWkt(std::string_view crs) { return looksLikeWkt(trimSpace(crs)); }

CrsKind crsKindOf(std::string_view crs, unsigned& epsg) {
  crs = trimSpace(crs);
  epsg = epsgCodeOf(crs);
  if (epsg != 0) return epsg >= 4000 && epsg <= 4999 ? CrsKind::geographic : CrsKind::projected;
  if (!looksLikeWkt(crs)) return CrsKind::other;
  epsg = outermostEpsg(crs);
  std::size_t at = 0;
  const std::string_view keyword = keywordAt(crs, at);
  for (const char* name : {"PROJCS", "PROJCRS", "PROJECTEDCRS"}) {
    if (sameWord(keyword, name)) return CrsKind::projected;
  }
  for (const char* name : {"GEOGCS", "GEOGCRS", "GEOGRAPHICCRS"}) {
    if (sameWord(keyword, name)) return CrsKind::geographic;
  }
  return CrsKind::other;
}

bool parseCrsText(std::string_view text, std::string& crs) {
  if (text.size() > static_cast<std::size_t>(kLongestCrsText)) return false;
  text = trimSpace(text);
  if (isEpsgCode(text)) {
    if (epsgCodeOf(text) == 0) return false;
    crs = "EPSG:";
    crs += text.substr(5);
    return true;
  }
  if (!wellFormedWkt(text)) return false;
  crs = text;
  return true;
}

std::string crsName(std::string_view crs) {
  const std::size_t open = crs.find('"');
  if (open == std::string_view::npos) return std::string(crs);
  std::string name;
  for (std::size_t at = open + 1; at < crs.size(); ++at) {
    if (crs[at] == '"') {
      if (at + 1 < crs.size() && crs[at + 1] == '"') {
        name.push_back('"');
        ++at;
        continue;
      }
      break;
    }
    name.push_back(crs[at]);
  }
  return name;
}

}  // namespace orvidan::num

#include "crs_sidecar.h"

#include <cerrno>
#include <cstring>

#include "command_files.h"
#include "formats.h"
#include "messages.h"
#include "shown_text.h"
#include "whole_input.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kShownCharacters = 80;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimSpace(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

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

std::string sidecarPath(const char* pointFile) { return std::string(pointFile) + ".prj"; }

bool readSidecar(const char* pointFile, std::string& crs) {
  crs.clear();
  if (std::strcmp(pointFile, "-") == 0) return true;
  const std::string path = sidecarPath(pointFile);
  WholeInput input;
  int errorNumber = 0;
  const InputStatus status = readWholeInput(path.c_str(), input, errorNumber);
  if (status == InputStatus::cannotOpen && errorNumber == ENOENT) return true;
  if (status != InputStatus::ok) {
    return reportInputFailure(path.c_str(), status, errorNumber, input.expected, input.found);
  }
  crs = trimSpace(input.bytes());
  return true;
}

bool parseCrsText(std::string_view text, std::string& crs) {
  text = trimSpace(text);
  if (isEpsgCode(text)) {
    crs = "EPSG:";
    crs += text.substr(5);
    return true;
  }
  if (!looksLikeWkt(text)) return false;
  crs = text;
  return true;
}

bool readCrsArgument(const char* argument, std::string& crs) {
  if (argument[0] != '@') return parseCrsText(argument, crs);
  WholeInput input;
  if (!readInput(argument + 1, input)) return false;
  if (parseCrsText(input.bytes(), crs)) return true;
  std::string shown;
  appendShown(shown, trimSpace(input.bytes()), kShownCharacters);
  reportError("soubor '%s' neobsahuje souradnicovy system (EPSG:cislo nebo WKT), nalezeno '%s'",
              shownName(argument + 1, "standardni vstup"), shown.c_str());
  return false;
}

bool chosenCrs(const char* crsText, const char* crsOfFile, std::string& crs, bool& chosen) {
  crs.clear();
  chosen = crsText != nullptr || crsOfFile != nullptr;
  if (crsText != nullptr) return readCrsArgument(crsText, crs);
  if (crsOfFile == nullptr) return true;
  if (!readSidecar(crsOfFile, crs)) return false;
  if (!crs.empty()) return true;
  reportError("soubor '%s' nema souradnicovy system (chybi '%s')",
              shownName(crsOfFile, "standardni vstup"), sidecarPath(crsOfFile).c_str());
  return false;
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

bool expandStoredCrs(std::string& crs, bool chosen, const char* sourceName) {
  std::string wkt;
  switch (expandCrs(crs, wkt)) {
    case CrsExpansion::expanded:
      crs = wkt;
      return true;
    case CrsExpansion::kept:
      return true;
    case CrsExpansion::unknown:
      if (chosen) {
        reportError("souradnicovy system '%s' GDAL nezna", crs.c_str());
        return false;
      }
      reportWarning("souradnicovy system '%s' zdroje '%s' GDAL nezna; uklada se, jak je",
                    crs.c_str(), sourceName);
      return true;
    case CrsExpansion::failed:
      break;
  }
  return false;
}

}  // namespace orvidan::num

// Small pieces of SQL for the GeoPackage writers that go through GDAL's
// SQLite connection (gpkg_rows.h, gpkg_rtree.h): names and strings quoted
// for SQL text, and statements run for their effect. Pure but for the
// connection the caller lends.
#pragma once

#include <sqlite3.h>

#include <string>

namespace orvidan::num {

// `text` in `quote`s, each quote inside doubled: an identifier in double
// quotes, a string literal in single ones.
inline std::string sqlQuoted(const std::string& text, char quote) {
  std::string quoted(1, quote);
  for (const char c : text) {
    if (c == quote) quoted += quote;
    quoted += c;
  }
  return quoted + quote;
}

inline std::string sqlName(const std::string& name) { return sqlQuoted(name, '"'); }
inline std::string sqlText(const std::string& value) { return sqlQuoted(value, '\''); }

// Runs `sql`; false with SQLite's message in `why`.
inline bool sqlRun(sqlite3* db, const std::string& sql, std::string& why) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  why = message != nullptr ? message : "SQLite";
  sqlite3_free(message);
  return false;
}

}  // namespace orvidan::num

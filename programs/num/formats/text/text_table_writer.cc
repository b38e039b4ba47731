/*
 * Turns a point table into lines of text: a header of "x", "y" and the attribute names, then one
 * line a row, each built whole in one reused string and handed to the sink in a single write. The
 * separator, picked from the target's name, serves header and rows alike, and names and texts pass
 * through the same quoting. The first failed write ends the work with false, so the note about
 * replaced line ends comes only after every row was written.
 */
#include "text_table_writer.h"

#include <strings.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "count_words.h"
#include "messages.h"
#include "number_text.h"
#include "progress.h"

namespace orvidan::num {
namespace {

bool hasCsvExtension(const char* path) {
  const std::size_t length = std::strlen(path);
  // The length must exceed 4 so that the subtraction stays inside the name; a bare ".csv"
  // therefore gets blanks.
  return length > 4 && ::strcasecmp(path + length - 4, ".csv") == 0;
}

// A name or a text as a field, quoted as the header says; returns false
// when a line end in it became a blank.
bool appendField(std::string& line, std::string_view text) {
  bool kept = true;
  // Blank and comma both call for quotes, whichever of them separates the fields here. An empty
  // text goes on to be written as "", so that something stands between its separators.
  if (text.find_first_of(" \t\",;\r\n") == std::string_view::npos && !text.empty()) {
    line += text;
    return kept;
  }
  line += '"';
  for (const char c : text) {
    if (c == '"') line += '"';
    kept = kept && c != '\r' && c != '\n';
    // Each line end character becomes one blank, so "a\r\nb" is written as "a  b" in quotes, yet
    // the field counts once in the caller's tally.
    line += c == '\r' || c == '\n' ? ' ' : c;
  }
  line += '"';
  return kept;
}

}  // namespace

bool writeTextTable(const TableWrite& write, ByteSink& sink) {
  const PointTable& table = *write.table;
  const char separator = hasCsvExtension(write.path) ? ',' : ' ';
  std::string line = "x";
  line += separator;
  line += 'y';
  long long blanked = 0;  // names and texts whose line ends became blanks
  for (const std::string& name : table.info.attributes) {
    line += separator;
    blanked += appendField(line, name) ? 0 : 1;
  }
  line += '\n';
  if (!sink.write(line)) return false;
  std::array<char, kNumberTextCapacity + 1> number{};
  const std::size_t n = table.xs.size();
  for (std::size_t i = 0; i < n; ++i) {
    line.clear();
    line.append(number.data(), static_cast<std::size_t>(formatNumber(table.xs[i], number.data())));
    line += separator;
    line.append(number.data(), static_cast<std::size_t>(formatNumber(table.ys[i], number.data())));
    for (std::size_t a = 0; a < table.values.size(); ++a) {
      line += separator;
      if (table.isText(a)) {
        blanked += appendField(line, table.texts[a].text(i)) ? 0 : 1;
        continue;
      }
      line.append(number.data(),
                  static_cast<std::size_t>(formatNumber(table.values[a][i], number.data())));
    }
    line += '\n';
    write.progress->update(write.what, static_cast<std::int64_t>(i), static_cast<std::int64_t>(n));
    if (!sink.write(line)) return false;
  }
  if (blanked > 0) {
    reportNote("soubor '%s': %lld %s s koncem radku %s s mezerou misto nej (pole textu konec "
               "radku neuchova)", shownName(write.path, "standardni vystup"), blanked,
               countForm(blanked, {"pole", "pole", "poli"}),
               countForm(blanked, {"zapsano", "zapsana", "zapsano"}));
  }
  return true;
}

}  // namespace orvidan::num

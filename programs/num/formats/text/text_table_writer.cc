#include "text_table_writer.h"

#include <strings.h>

#include <array>
#include <cstring>
#include <string>

#include "number_text.h"
#include "progress.h"

namespace orvidan::num {
namespace {

bool hasCsvExtension(const char* path) {
  const std::size_t length = std::strlen(path);
  return length > 4 && ::strcasecmp(path + length - 4, ".csv") == 0;
}

// A column name as a text field: quoted (with doubled quotes) when it holds
// a separator, a quote or a blank, so a reader of columns gets it back.
void appendName(std::string& line, const std::string& name) {
  if (name.find_first_of(" \t\",;") == std::string::npos && !name.empty()) {
    line += name;
    return;
  }
  line += '"';
  for (const char c : name) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace

bool writeTextTable(const TableWrite& write, ByteSink& sink) {
  const PointTable& table = *write.table;
  const char separator = hasCsvExtension(write.path) ? ',' : ' ';
  std::string line = "x";
  line += separator;
  line += 'y';
  for (const std::string& name : table.info.attributes) {
    line += separator;
    appendName(line, name);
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
    for (const std::vector<double>& column : table.values) {
      line += separator;
      line.append(number.data(), static_cast<std::size_t>(formatNumber(column[i], number.data())));
    }
    line += '\n';
    write.progress->update(write.what, static_cast<std::int64_t>(i), static_cast<std::int64_t>(n));
    if (!sink.write(line)) return false;
  }
  return true;
}

}  // namespace orvidan::num

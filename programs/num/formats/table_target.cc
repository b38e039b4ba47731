#include "trace_source.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <array>
#include <cstring>
#include <string>

#include "command_files.h"
#include "count_words.h"
#include "crs_sidecar.h"
#include "formats.h"
#include "messages.h"
#include "number_text.h"
#include "point_record.h"
#include "point_records.h"
#include "record_writer.h"
#include "text_import.h"

namespace orvidan::num {
namespace {

bool hasExtension(const char* path, const char* extension) {
  const std::size_t length = std::strlen(path);
  const std::size_t tail = std::strlen(extension);
  return length > tail && ::strcasecmp(path + length - tail, extension) == 0;
}

// The first bytes of `path`, as many as it has up to four; none for "-", so
// that a pipe is never read before its reader takes it.
bool startsAsLas(const char* path) {
  if (std::strcmp(path, "-") == 0) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  unsigned char start[4] = {};
  const std::size_t got = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  return looksLikeLas(start, static_cast<std::int64_t>(got));
}

// Hands every whole record of a point file to the table, bit for bit, with
// no attributes.
bool readPointFileTable(const char* path, PointTable& table) {
  WholeInput raw;
  if (!readInput(path, raw)) return false;
  const std::int64_t trailing = trailingBytes(raw.bytes());
  warnTrailingBytes(shownName(path, "standardni vstup"), trailing);
  SourceInfo info;
  info.count = (raw.size - trailing) / kRecordBytes;
  // A point file's coordinate system travels in its NAME.num.prj sidecar.
  if (!readSidecar(path, info.crsWkt)) return false;
  table.begin(info);
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.block.data());
  for (std::int64_t r = 0; r < info.count; ++r) {
    const unsigned char* record = bytes + r * kRecordBytes;
    table.point(decodeCoordinate(record + kXOffset), decodeCoordinate(record + kYOffset), {});
  }
  return true;
}

// Text with named or numbered columns, X and Y found as import finds them,
// every other column kept as an attribute ("z" first where there is a height).
bool readTextTable(const char* path, const SourceChoice& choice, PointTable& table) {
  TextColumns columns;
  columns.x = choice.x;
  columns.y = choice.y;
  columns.keepAttributes = true;
  return readText(path, columns, table);
}

bool writePointFileTable(const PointTable& table, ByteSink& sink, Progress& progress,
                         const char* what) {
  RecordWriter writer(sink);
  const std::size_t n = table.xs.size();
  for (std::size_t i = 0; i < n; ++i) {
    progress.update(what, static_cast<std::int64_t>(i), static_cast<std::int64_t>(n));
    if (!writer.point(table.xs[i], table.ys[i], {})) return false;
  }
  return writer.finish();
}

// A column name as a text field: quoted (with doubled quotes) when it holds
// a separator, a quote or a blank, so a reader of columns gets it back.
void appendName(std::string& line, const std::string& name, char separator) {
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
  (void)separator;
}

bool writeTextTable(const char* path, const PointTable& table, ByteSink& sink, Progress& progress,
                    const char* what) {
  const char separator = hasExtension(path, ".csv") ? ',' : ' ';
  std::string line = "x";
  line += separator;
  line += 'y';
  for (const std::string& name : table.info.attributes) {
    line += separator;
    appendName(line, name, separator);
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
    progress.update(what, static_cast<std::int64_t>(i), static_cast<std::int64_t>(n));
    if (!sink.write(line)) return false;
  }
  return true;
}

}  // namespace

TableFormat sourceFormat(const char* path) {
  if (isGisName(path)) return TableFormat::gis;
  if (hasExtension(path, ".num")) return TableFormat::pointFile;
  return startsAsLas(path) ? TableFormat::las : TableFormat::text;
}

TableFormat pointsSourceFormat(const char* path) {
  if (isGisName(path)) return TableFormat::gis;
  if (startsAsLas(path)) return TableFormat::las;
  for (const char* extension : {".txt", ".csv", ".tsv", ".xyz"}) {
    if (hasExtension(path, extension)) return TableFormat::text;
  }
  return TableFormat::pointFile;
}

TableFormat targetFormat(const char* path) {
  if (isGisName(path)) return TableFormat::gis;
  if (hasExtension(path, ".num")) return TableFormat::pointFile;
  if (hasExtension(path, ".las")) return TableFormat::las;
  return TableFormat::text;
}

bool readSourceTable(const char* path, const SourceChoice& choice, PointTable& table) {
  const TableFormat format = choice.layer != nullptr ? TableFormat::gis : sourceFormat(path);
  if (format != TableFormat::text && (choice.x.given() || choice.y.given())) {
    reportError("volby --x a --y plati jen pro text, '%s' neni text",
                shownName(path, "standardni vstup"));
    return false;
  }
  bool read = false;
  switch (format) {
    case TableFormat::pointFile:
      read = readPointFileTable(path, table);
      break;
    case TableFormat::las:
      read = readLas(path, table);
      break;
    case TableFormat::gis:
      read = readGis(path, choice.layer, table);
      break;
    case TableFormat::text:
      read = readTextTable(path, choice, table);
      break;
  }
  // A system given by its code becomes WKT, as import stores it, for the
  // targets that keep only WKT (LAS 1.4, a sidecar).
  return read && expandStoredCrs(table.info.crsWkt, false, shownName(path, "standardni vstup"));
}

bool pointsOfTable(const PointTable& table, const char* path, PointList& points) {
  const auto count = static_cast<std::int64_t>(table.xs.size());
  if (!points.slots.allocate(count)) {
    reportError("nedostatek pameti pro body souboru '%s'", shownName(path, "standardni vstup"));
    return false;
  }
  for (std::int64_t i = 0; i < count; ++i) {
    points.slots[i] = PlanarPoint{table.xs[static_cast<std::size_t>(i)],
                                  table.ys[static_cast<std::size_t>(i)]};
  }
  points.count = count;
  return true;
}

bool TableTarget::open(const char* path) {
  path_ = path;
  format_ = targetFormat(path);
  if (format_ == TableFormat::gis) {
    if (haveGis()) return true;
    return writeGis(path, PointTable());  // says this build has no GIS formats
  }
  return openOutput(path, output_);
}

bool TableTarget::write(const PointTable& table, Progress& progress, const char* what,
                        const std::vector<std::int64_t>* restarts) {
  table_ = &table;
  restarts_ = restarts;
  switch (format_) {
    case TableFormat::gis:
      written_ = true;
      return true;
    case TableFormat::pointFile:
      written_ = writePointFileTable(table, output_, progress, what);
      break;
    case TableFormat::las: {
      std::int64_t rounded = 0;
      if (!writeLas(table, LasWriteOptions{}, output_, rounded)) return false;
      written_ = true;
      if (rounded > 0) {
        const auto count = static_cast<long long>(rounded);
        reportNote("soubor '%s': %lld %s %s na meritko LAS", shownName(path_, "standardni vystup"),
                   count, countForm(count, kPointWords),
                   countForm(count, {"zaokrouhlen", "zaokrouhleny", "zaokrouhleno"}));
      }
      break;
    }
    case TableFormat::text:
      written_ = writeTextTable(path_, table, output_, progress, what);
      break;
  }
  progress.finish();
  if (!written_) return finishOutput(path_, false, output_);
  return true;
}

// A point file target's coordinate system goes into its NAME.num.prj
// sidecar, written to its own temporary file and renamed after the point
// file; a sidecar an earlier result left is removed when there is none (LAS
// and GIS targets carry table.info.crsWkt themselves). Standard output and
// devices get no sidecar.
bool TableTarget::commit() {
  if (format_ == TableFormat::gis) {
    return restarts_ != nullptr ? writeGisWithChains(path_, *table_, *restarts_)
                                : writeGis(path_, *table_);
  }
  struct stat status {};
  const bool regular =
      std::strcmp(path_, "-") != 0 && (::stat(path_, &status) != 0 || S_ISREG(status.st_mode));
  const std::string& crs = table_->info.crsWkt;
  const std::string sidecar = sidecarPath(path_);
  OutputFile sidecarOutput;
  bool sidecarWritten = true;
  const bool withSidecar = format_ == TableFormat::pointFile && regular && !crs.empty();
  if (written_ && withSidecar) {
    if (!openOutput(sidecar.c_str(), sidecarOutput)) return false;
    sidecarWritten = sidecarOutput.write(crs) && sidecarOutput.write("\n");
  }
  if (!finishOutput(path_, written_, output_)) return false;
  if (withSidecar) return finishOutput(sidecar.c_str(), sidecarWritten, sidecarOutput);
  if (format_ == TableFormat::pointFile && regular) {
    if (::unlink(sidecar.c_str()) == 0) {
      reportNote("odstranen soubor '%s' s drivejsim souradnicovym systemem", sidecar.c_str());
    } else if (errno != ENOENT) {
      reportWarning("nelze odstranit soubor '%s' s drivejsim souradnicovym systemem (%s)",
                    sidecar.c_str(), describeSystemError(errno));
    }
  }
  return true;
}

}  // namespace orvidan::num

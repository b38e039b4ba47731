#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "command_table.h"
#include "count_words.h"
#include "file_steps.h"
#include "format_table.h"
#include "gis_format.h"
#include "las_format.h"
#include "las_scale.h"
#include "messages.h"
#include "number_text.h"
#include "point_file_read.h"
#include "point_stream.h"
#include "points_text.h"
#include "progress.h"
#include "same_file.h"
#include "sidecar.h"
#include "stored_crs.h"
#include "table_target.h"

namespace orvidan::num {
namespace {

// The points of the point file `numPath` in a table with the coordinate
// system `crs`. False after reporting.
bool loadTable(const char* numPath, const std::string& crs, PointTable& table) {
  PointList points;
  if (!loadPointFile(numPath, true, points)) return false;
  SourceInfo info;
  info.crsWkt = crs;
  info.count = points.count;
  table.begin(info);
  for (const PlanarPoint& point : points) table.point(point.x, point.y, {});
  return true;
}

// Writes the table as a LAS file and says how many points the scale rounded.
// A system given as "EPSG:n" is expanded into WKT first where the build has
// GDAL: LAS 1.4 keeps a system only as WKT.
bool exportLas(const CommandLine& line, const char* target, PointTable& table) {
  std::string wkt;
  const CrsExpansion expansion = expandCrs(table.info.crsWkt, wkt);
  if (expansion == CrsExpansion::failed) return false;
  if (expansion == CrsExpansion::unknown) {
    reportWarning("souradnicovy system '%s' GDAL nezna", table.info.crsWkt.c_str());
  }
  table.info.crsWkt = wkt;
  LasWriteOptions options;
  if (line.lasMinorVersion != 0) options.minorVersion = line.lasMinorVersion;
  if (line.lasScale > 0.0) {
    options.scale = line.lasScale;
  } else {
    // Without --scale: the system's unit and the field's spacing choose X
    // and Y's, heights keep the default.
    options.zScale = options.scale;
    if (!chooseLasScale(table, options.scale)) {
      reportError("nedostatek pameti pro volbu meritka LAS");
      return false;
    }
  }
  OutputFile output;
  if (!openOutput(target, output)) return false;
  std::int64_t rounded = 0;
  double largest = 0;
  if (!writeLas(table, options, output, rounded, &largest)) {
    // writeLas has reported its own failures; a failed write is reported here.
    if (output.writeError() != 0) finishOutput(target, false, output);
    return false;
  }
  if (!finishOutput(target, true, output)) return false;
  noteTextsLeftOut(table, shownName(target, "standardni vystup"), "LAS");
  char scale[kNumberTextCapacity + 1] = {};
  char most[kNumberTextCapacity + 1] = {};
  formatNumber(options.scale, scale);
  std::snprintf(most, sizeof most, "%.3g", largest);
  const auto count = static_cast<long long>(table.xs.size());
  const auto roundedCount = static_cast<long long>(rounded);
  reportNote("%s %lld %s do '%s' (LAS 1.%d, meritko %s), %s %lld %s%s%s",
             countForm(count, {"zapsan", "zapsany", "zapsano"}), count,
             countForm(count, kPointWords), target, options.minorVersion, scale,
             countForm(roundedCount, {"zaokrouhlen", "zaokrouhleny", "zaokrouhleno"}),
             roundedCount, countForm(roundedCount, kPointWords), rounded > 0 ? ", nejvic o " : "",
             rounded > 0 ? most : "");
  return true;
}

// True for a target named *.csv: comma-separated with a header, as trace
// writes it.
bool isCsvTarget(const char* path) {
  const std::size_t length = std::strlen(path);
  return length > 4 && ::strcasecmp(path + length - 4, ".csv") == 0;
}

int runExport(const CommandLine& line) {
  const char* numPath = line.files[0];
  const char* target = line.fileCount > 1 ? line.files[1] : "-";
  const Format& targetKind = targetFormat(target);
  const FormatId kind = targetKind.id;
  const ReadOptions options = line.readOptions();
  const Format* source = sourceFormat(numPath, options);
  if (source == nullptr) return 1;
  const bool pointFile = source->id == FormatId::pointFile;
  CommandFiles files;
  addSourceFiles(*source, numPath, files);
  addCrsFiles(line.crs, line.crsOf, files);
  addTargetFiles(targetKind, target, files);
  if (!files.check()) return 1;
  if (kind != FormatId::las && (line.lasMinorVersion != 0 || line.lasScale > 0.0)) {
    reportError("volby --las-version a --scale plati jen pro export do LAS (SOUBOR.las)");
    return 1;
  }
  const bool csv = kind == FormatId::text && isCsvTarget(target);
  if (kind == FormatId::text) {
    if (line.crs != nullptr || line.crsOf != nullptr) {
      reportError("text souradnicovy system nenese; volby --crs a --crs-of plati jen pro "
                  "export do LAS, GIS a bodoveho souboru");
      return 1;
    }
  }
  if (kind == FormatId::text && !csv) {
    PointList points;
    if (pointFile) {
      if (!loadPointFile(numPath, true, points)) return 1;
    } else {
      PointTable table;
      if (!readSourceTable(numPath, options, table) || !pointsOfTable(table, numPath, points)) {
        return 1;
      }
    }
    OutputFile output;
    if (!openOutput(target, output)) return 1;
    return finishOutput(target, writePointsText(points, output), output) ? 0 : 1;
  }
  std::string crs;
  bool crsChosen = false;
  if (!chosenCrs(line.crs, line.crsOf, crs, crsChosen)) return 1;
  PointTable table;
  if (pointFile) {
    if (!crsChosen && !readSidecar(numPath, crs)) return 1;
    if (!loadTable(numPath, crs, table)) return 1;
  } else {
    // Any other source as the trace reads it, its attributes and system kept.
    if (!readSourceTable(numPath, options, table)) return 1;
    if (crsChosen) table.info.crsWkt = crs;
  }
  if (kind == FormatId::las) return exportLas(line, target, table) ? 0 : 1;
  if (kind == FormatId::gis) {
    if (!writeGis(target, table)) return 1;
  } else {
    // A point file (its system in a sidecar) or CSV, as trace writes them.
    TableTarget result;
    if (!result.open(target) || !result.write(table, commandProgress(), "zapis") ||
        !commitTargets({&result})) {
      return 1;
    }
  }
  const auto count = static_cast<long long>(table.xs.size());
  reportNote("%s %lld %s do '%s'", countForm(count, {"zapsan", "zapsany", "zapsano"}), count,
             countForm(count, kPointWords), target);
  return 0;
}

constexpr OptionId kOptions[] = {OptionId::format, OptionId::layer,      OptionId::crs,
                                 OptionId::crsOf,  OptionId::lasVersion, OptionId::scale};

}  // namespace

extern const CommandSpec kExportCommand{
    .word = "export",
    .leastFiles = 1,
    .mostFiles = 2,
    .options = kOptions,
    .help = "  export ZDROJ [CIL]     zapise body zdroje do cile: *.las jako LAS,\n"
            "                         *.gpkg, *.shp, *.geojson, *.fgb jako vrstvu bodu GIS,\n"
            "                         *.num jako bodovy soubor, *.csv s hlavickou a carkami\n"
            "                         jako trace, jinak jako text, jeden bod na radek (bez\n"
            "                         cile na standardni vystup); bodovy soubor nese jen X a Y\n",
    .check = nullptr,
    .run = runExport,
};

}  // namespace orvidan::num

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "command_line.h"
#include "command_table.h"
#include "count_words.h"
#include "crs_text.h"
#include "field_summary.h"
#include "format_table.h"
#include "messages.h"
#include "nearest_neighbour.h"
#include "number_text.h"
#include "point_file_read.h"
#include "point_record.h"
#include "point_records.h"
#include "progress.h"
#include "shown_text.h"
#include "sidecar.h"
#include "table_target.h"
#include "trace_report.h"
#include "trace_table.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kShownCrsCharacters = 80;

// Prints "LABEL: LEAST .. GREATEST", or "LABEL: -" without finite values.
void printLimits(const char* label, const Limits& limits) {
  if (!limits.present) {
    std::printf("%s: -\n", label);
    return;
  }
  char least[kNumberTextCapacity + 1] = {};
  char greatest[kNumberTextCapacity + 1] = {};
  formatNumber(limits.least, least);
  formatNumber(limits.greatest, greatest);
  std::printf("%s: %s .. %s\n", label, least, greatest);
}

// Prints "LABEL: VALUE", or "LABEL: -" when the value is not `present`.
void printDistance(const char* label, bool present, double value) {
  char text[kNumberTextCapacity + 1] = "-";
  if (present) formatNumber(value, text);
  std::printf("%s: %s\n", label, text);
}

// Prints the radii that gather about 5, 10 and 20 points at coefficient cyd,
// to three significant digits: they are a starting point, not a result.
void printGatherRadii(const GatherRadii& radii) {
  char cyd[kNumberTextCapacity + 1] = {};
  formatNumber(radii.cyd, cyd);
  std::printf("rd pro asi 5, 10 a 20 bodu v elipse pri cyd %s:", cyd);
  if (!radii.present) {
    std::printf(" -\n");
    return;
  }
  for (const double rd : radii.rd) std::printf(" %.3g", rd);
  std::printf("\n");
}

int runInfo(const CommandLine& line) {
  const char* path = line.files[0];
  const ReadOptions options = line.readOptions();
  const Format* format = sourceFormat(path, options);
  if (format == nullptr) return 1;
  // A point file is measured as its bytes stand; any other source as the
  // trace reads it, into `table`.
  const bool pointFile = format->id == FormatId::pointFile;
  std::int64_t rawSize = 0;
  std::int64_t trailing = 0;
  PointList points;
  PointTable table;
  std::string crs;
  if (pointFile) {
    if (!loadPointFile(path, false, points, &rawSize)) return 1;
    trailing = rawSize - points.count * kRecordBytes;
    if (!readSidecar(path, crs)) return 1;
  } else {
    if (!readSourceTable(path, options, table) || !pointsOfTable(table, path, points)) {
      return 1;
    }
    crs = table.info.crsWkt;
  }
  const FieldSummary summary = summarizeField(points);
  // The field's first point that will stop a trace, said before any.
  std::int64_t firstNonFinite = -1;
  std::int64_t nonFinite = 0;
  for (std::int64_t i = 0; i < points.count; ++i) {
    const PlanarPoint& point = points.slots[i];
    if (std::isfinite(point.x) && std::isfinite(point.y)) continue;
    if (firstNonFinite < 0) firstNonFinite = i;
    ++nonFinite;
  }
  // The trace of a point file takes the points in their order, which the
  // neighbour distances change.
  if (pointFile && line.tracing.hasRadius) {
    table.begin(SourceInfo{});
    table.xs.reserve(static_cast<std::size_t>(points.count));
    table.ys.reserve(static_cast<std::size_t>(points.count));
    for (const PlanarPoint& point : points) table.point(point.x, point.y, {});
  }
  NeighbourDistances neighbours;
  GatherRadii radii[2];
  const double cyd = line.tracing.cyd;
  Progress& progress = commandProgress();
  // The radii sample the points in the field's order, before the distances
  // sort them.
  if (!measureGatherRadii(points, cyd, radii[0]) ||
      (cyd != 1.0 && !measureGatherRadii(points, 1.0, radii[1])) ||
      !measureNeighbourDistances(points, neighbours, &progress)) {
    reportError("nedostatek pameti pro vzdalenosti sousedu");
    return 1;
  }
  points = PointList();
  std::printf("Soubor: %s\n", shownName(path, "standardni vstup"));
  if (!crs.empty()) {
    std::string name;
    appendShown(name, crsName(crs), kShownCrsCharacters);
    std::printf("Souradnicovy system: %s\n", name.c_str());
  }
  struct stat status {};
  const bool sized = pointFile || (::stat(path, &status) == 0 && S_ISREG(status.st_mode));
  const auto size = static_cast<long long>(pointFile ? rawSize : status.st_size);
  if (sized) std::printf("Velikost souboru: %lld %s\n", size, countForm(size, kByteWords));
  std::printf("Pocet bodu: %lld\n", static_cast<long long>(summary.points));
  if (pointFile) {
    std::printf("Prebyvajici byty: %lld\n", static_cast<long long>(trailing));
  }
  printLimits("X-meze", summary.x);
  printLimits("Y-meze", summary.y);
  std::printf("Hodnoty NaN: %lld\n", static_cast<long long>(summary.nanValues));
  std::printf("Nekonecne hodnoty: %lld\n", static_cast<long long>(summary.infiniteValues));
  printDistance("Nejmensi vzdalenost k nejblizsimu sousedovi", neighbours.present,
                neighbours.smallest);
  printDistance("Median vzdalenosti k nejblizsimu sousedovi", neighbours.present,
                neighbours.median);
  printDistance("90. percentil vzdalenosti k nejblizsimu sousedovi", neighbours.present,
                neighbours.percentile90);
  printGatherRadii(radii[0]);
  if (cyd != 1.0) printGatherRadii(radii[1]);
  if (!line.tracing.hasRadius) {
    warnNonFinite(firstNonFinite, nonFinite);
  } else {
    // The trace in memory, as orvidan would run it (or the whole field).
    TracedTable traced;
    TraceKeeping keep;
    keep.consumeCoordinates = true;
    if (!traceTable(table, line.tracing, keep, progress, traced)) return 1;
    printTraceFigures(traced, line.tracing);
  }
  return 0;
}

// --whole-field asks something of a trace: of info only with --rd.
bool checkOptions(const CommandLine& line) {
  if (!line.tracing.hasRadius && line.tracing.wholeField) {
    reportError("volba --whole-field patri k prikazu info jen spolu s --rd");
    return usageError();
  }
  return true;
}

constexpr OptionId kOptions[] = {OptionId::format, OptionId::layer, OptionId::rd, OptionId::cyd,
                                 OptionId::wholeField};

}  // namespace

extern const CommandSpec kInfoCommand{
    .word = "info",
    .leastFiles = 1,
    .mostFiles = 1,
    .options = kOptions,
    .help = "  info ZDROJ             vypise velikost, pocet bodu, souradnicovy system, meze\n"
            "                         X a Y, pocty NaN a nekonecen, vzdalenosti sousedu\n"
            "                         a rd pro 5, 10 a 20 bodu v elipse; s --rd co by dalo\n"
            "                         trasovani\n",
    .check = checkOptions,
    .run = runInfo,
};

}  // namespace orvidan::num

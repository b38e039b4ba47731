/*
 * Prints a labelled report about one point file to standard output. The points, the coordinate
 * system text and the summary are all obtained before the first line is printed, so a failure in
 * any of them gives exit code 1 and no partial report. Limits and distances that do not exist for
 * the field show as "-".
 */
#include <cstdio>
#include <string>

#include "command_files.h"
#include "crs_sidecar.h"
#include "commands.h"
#include "field_summary.h"
#include "messages.h"
#include "number_text.h"
#include "point_records.h"
#include "shown_text.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kShownCrsCharacters = 80;

// Prints "LABEL: LEAST .. GREATEST", or "LABEL: -" without finite values.
void printLimits(const char* label, const Limits& limits) {
  if (!limits.present) {
    std::printf("%s: -\n", label);
    return;
  }
  // The extra zeroed character keeps the text terminated, since formatNumber promises only the
  // characters and their length.
  char least[kNumberTextCapacity + 1] = {};
  char greatest[kNumberTextCapacity + 1] = {};
  formatNumber(limits.least, least);
  formatNumber(limits.greatest, greatest);
  std::printf("%s: %s .. %s\n", label, least, greatest);
}

// Prints "LABEL: VALUE", or "LABEL: -" when the value is not `present`.
void printDistance(const char* label, bool present, double value) {
  // The array starts as "-" followed by zeros, so a number written over it, such as "1.5",
  // replaces the dash and is still terminated.
  char text[kNumberTextCapacity + 1] = "-";
  if (present) formatNumber(value, text);
  std::printf("%s: %s\n", label, text);
}

}  // namespace

int runInfo(const CommandLine& line) {
  const char* path = line.files[0];
  WholeInput raw;
  PointList points;
  if (!loadPointFile(path, false, raw, points)) return 1;
  std::string crs;
  if (!readSidecar(path, crs)) return 1;
  FieldSummary summary;
  if (!summarizeField(points, summary)) {
    reportError("nedostatek pameti pro vzdalenosti sousedu");
    return 1;
  }
  std::printf("Soubor: %s\n", shownName(path, "standardni vstup"));
  if (!crs.empty()) {
    std::string name;
    appendShown(name, crsName(crs), kShownCrsCharacters);
    std::printf("Souradnicovy system: %s\n", name.c_str());
  }
  std::printf("Velikost souboru: %lld bytu\n", static_cast<long long>(raw.size));
  std::printf("Pocet bodu: %lld\n", static_cast<long long>(summary.points));
  // Counts what is left after the last whole 16-byte record: a file of 40 bytes reports 2 points
  // and 8 bytes here.
  std::printf("Prebyvajici byty: %lld\n", static_cast<long long>(trailingBytes(raw.bytes())));
  printLimits("X-meze", summary.x);
  printLimits("Y-meze", summary.y);
  std::printf("Hodnoty NaN: %lld\n", static_cast<long long>(summary.nanValues));
  std::printf("Nekonecne hodnoty: %lld\n", static_cast<long long>(summary.infiniteValues));
  // One flag governs both distances, so with fewer than two points of finite X both lines show a
  // dash.
  printDistance("Nejmensi vzdalenost k nejblizsimu sousedovi v ose X",
                summary.neighbourDistances, summary.smallestNeighbourDistance);
  printDistance("Median vzdalenosti k nejblizsimu sousedovi v ose X", summary.neighbourDistances,
                summary.medianNeighbourDistance);
  return 0;
}

}  // namespace orvidan::num

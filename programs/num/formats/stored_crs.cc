/*
 * Settles which coordinate system goes with a result. addCrsFiles lists the files the options
 * refer to, chosenCrs fetches the system from an option's text or from another source, and
 * expandStoredCrs rewrites a code as WKT where it can. The chosen flag that chosenCrs sets has the
 * same meaning in expandStoredCrs, where it decides whether an unknown code is an error or a
 * warning.
 */
#include "stored_crs.h"

#include <cstring>

#include "crs_text.h"
#include "file_steps.h"
#include "format_table.h"
#include "gis_format.h"
#include "messages.h"
#include "sidecar.h"

namespace orvidan::num {
namespace {

// Keeps a source's coordinate system and stops its reader before the first
// point.
class CrsProbe final : public PointConsumer {
 public:
  // Returning false stops the reader, so readSource fails even though the system was obtained;
  // begun tells that stop from a failure before begin.
  bool begin(const SourceInfo& info) override {
    crs = info.crsWkt;
    begun = true;
    return false;
  }
  bool point(double, double, std::span<const double>, std::span<const std::string_view>) override {
    return false;
  }
  std::string crs;
  bool begun = false;
};

}  // namespace

bool readCrsArgument(const char* argument, std::string& crs) {
  // For "@area.prj" the path passed on is "area.prj", and "@-" reads standard input.
  if (argument[0] != '@') return parseCrsText(argument, crs);
  return readCrsFile(argument + 1, LinkRule::followAny, false, crs);
}

bool chosenCrs(const char* crsText, const char* crsOfFile, std::string& crs, bool& chosen) {
  crs.clear();
  chosen = crsText != nullptr || crsOfFile != nullptr;
  // crsText wins when both are given, and crsOfFile is then not opened.
  if (crsText != nullptr) return readCrsArgument(crsText, crs);
  if (crsOfFile == nullptr) return true;
  const Format* format = sourceFormat(crsOfFile, ReadOptions{});
  if (format == nullptr) return false;
  // The sidecar is read directly because readPointFile would load every record before calling
  // begin. Standard input has no sidecar, so it ends in the error below.
  if (format->id == FormatId::pointFile) {
    if (!readSidecar(crsOfFile, crs)) return false;
    if (!crs.empty()) return true;
    reportError("soubor '%s' nema souradnicovy system (chybi '%s')",
                shownName(crsOfFile, "standardni vstup"), sidecarPath(crsOfFile).c_str());
    return false;
  }
  // Any other source's own system, read up to its first point.
  CrsProbe probe;
  if (!readSource(*format, crsOfFile, ReadOptions{}, probe) && !probe.begun) return false;
  crs = probe.crs;
  if (!crs.empty()) return true;
  reportError("soubor '%s' nema souradnicovy system", shownName(crsOfFile, "standardni vstup"));
  return false;
}

void addCrsFiles(const char* crsText, const char* crsOfFile, CommandFiles& files) {
  if (crsText != nullptr && crsText[0] == '@') files.input(crsText + 1);
  // The source's format is not looked up here, so the .prj name is added for every named source,
  // not just for point files.
  if (crsOfFile != nullptr && std::strcmp(crsOfFile, "-") != 0) files.input(sidecarPath(crsOfFile));
}

bool expandStoredCrs(std::string& crs, bool chosen, const char* sourceName) {
  std::string wkt;
  // crs is replaced only when the expansion succeeded; in the other cases it keeps the text it
  // came with.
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

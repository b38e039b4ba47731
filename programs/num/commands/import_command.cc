#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "command_files.h"
#include "commands.h"
#include "count_words.h"
#include "crs_sidecar.h"
#include "formats.h"
#include "held_bytes.h"
#include "input_file.h"
#include "messages.h"
#include "record_writer.h"
#include "same_file.h"
#include "shown_text.h"
#include "text_import.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kShownNameCharacters = 80;

enum class SourceKind { text, las, gis };

// The reader of the source: GIS for a GIS file name or with --layer, LAS for
// a file that starts as LAS does, text otherwise.
SourceKind kindOf(const CommandLine& line) {
  const char* source = line.files[0];
  if (line.layer != nullptr || isGisName(source)) return SourceKind::gis;
  unsigned char start[4] = {};
  std::int64_t got = 0;
  peekStart(source, start, sizeof start, got);
  return looksLikeLas(start, got) ? SourceKind::las : SourceKind::text;
}

bool readSource(SourceKind kind, const CommandLine& line, PointConsumer& consumer) {
  switch (kind) {
    case SourceKind::las:
      return readLas(line.files[0], consumer);
    case SourceKind::gis:
      return readGis(line.files[0], line.layer, consumer);
    case SourceKind::text:
      break;
  }
  TextColumns columns;
  columns.x = line.xColumn;
  columns.y = line.yColumn;
  return readText(line.files[0], columns, consumer);
}

// True when OutputFile writes `path` through a temporary file renamed into
// place: a new or regular file, not "-" nor an existing device, pipe or
// socket. Only such a result streams to its file while the source is read,
// and only such a result gets a sidecar.
bool isRenamedTarget(const char* path) {
  struct stat status {};
  return std::strcmp(path, "-") != 0 && (::stat(path, &status) != 0 || S_ISREG(status.st_mode));
}

// Removes the sidecar a former import left beside the new point file `numPath`,
// whose source has no coordinate system.
void removeOldSidecar(const char* numPath) {
  const std::string sidecar = sidecarPath(numPath);
  if (::unlink(sidecar.c_str()) == 0) {
    reportNote("odstranen soubor '%s' s drivejsim souradnicovym systemem", sidecar.c_str());
  } else if (errno != ENOENT) {
    reportWarning("nelze odstranit soubor '%s' s drivejsim souradnicovym systemem (%s)",
                  sidecar.c_str(), describeSystemError(errno));
  }
}

}  // namespace

int runImport(const CommandLine& line) {
  const char* sourcePath = line.files[0];
  const char* numPath = line.files[1];
  const char* sourceName = shownName(sourcePath, "standardni vstup");
  const char* numName = shownName(numPath, "standardni vystup");
  // --crs @FILE reads a file too.
  const char* crsFile = line.crs != nullptr && line.crs[0] == '@' ? line.crs + 1 : nullptr;
  if (!outputsAreNoInputs({numPath}, {sourcePath, crsFile})) return 1;
  const SourceKind kind = kindOf(line);
  if (kind != SourceKind::text && (line.xColumn.given() || line.yColumn.given())) {
    reportError("volby --x a --y plati jen pro text, '%s' je %s", sourceName,
                kind == SourceKind::las ? "soubor LAS" : "zdroj GIS");
    return 1;
  }
  std::string crs;
  bool crsChosen = false;
  if (!chosenCrs(line.crs, line.crsOf, crs, crsChosen)) return 1;
  // Only a renamed result gets a sidecar, and only a sidecar needs WKT.
  const bool renamed = isRenamedTarget(numPath);
  if (renamed && crsChosen && !expandStoredCrs(crs, true, sourceName)) return 1;

  OutputFile output;
  if (!openOutput(numPath, output)) return 1;
  // Records stream into the temporary file; a result written in place gets
  // them only once the whole source has been read.
  HeldBytes held;
  RecordWriter writer(renamed ? static_cast<ByteSink&>(output) : held);
  if (!readSource(kind, line, writer)) {
    if (writer.sinkFailed()) finishOutput(numPath, false, output);
    return 1;
  }
  const bool written = writer.finish() && (renamed || held.writeTo(output));
  if (!crsChosen) {
    crs = writer.info().crsWkt;
    // A failure leaves the uncommitted temporary file to OutputFile to remove.
    if (written && renamed && !expandStoredCrs(crs, false, sourceName)) return 1;
  }

  // The sidecar is written to its own temporary file before the point file
  // is renamed into place, and renamed after it.
  const std::string sidecar = sidecarPath(numPath);
  const bool withSidecar = renamed && !crs.empty();
  OutputFile sidecarOutput;
  bool sidecarWritten = true;
  if (written && withSidecar) {
    if (!openOutput(sidecar.c_str(), sidecarOutput)) return 1;
    sidecarWritten = sidecarOutput.write(crs) && sidecarOutput.write("\n");
  }
  if (!finishOutput(numPath, written, output)) return 1;
  if (withSidecar && !finishOutput(sidecar.c_str(), sidecarWritten, sidecarOutput)) return 1;
  const auto count = static_cast<long long>(writer.count());
  reportNote("%s %lld %s ze souboru '%s', %s do '%s'",
             countForm(count, {"nacten", "nacteny", "nacteno"}), count,
             countForm(count, kPointWords), sourceName,
             countForm(count, {"zapsan", "zapsany", "zapsano"}), numName);
  if (withSidecar) {
    std::string name;
    appendShown(name, crsName(crs), kShownNameCharacters);
    reportNote("souradnicovy system '%s' ulozen do '%s'", name.c_str(), sidecar.c_str());
  } else if (renamed) {
    removeOldSidecar(numPath);
  } else if (!crs.empty()) {
    reportWarning("souradnicovy system se k '%s' neuklada, neni to obycejny soubor", numName);
  }
  return 0;
}

}  // namespace orvidan::num

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "command_table.h"
#include "count_words.h"
#include "crs_text.h"
#include "file_steps.h"
#include "format_table.h"
#include "held_bytes.h"
#include "messages.h"
#include "pointfile_format.h"
#include "record_writer.h"
#include "same_file.h"
#include "shown_text.h"
#include "signal_cleanup.h"
#include "sidecar.h"
#include "stored_crs.h"
#include "table_target.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kShownNameCharacters = 80;

// True when OutputFile writes `path` through a temporary file renamed into
// place: a new or regular file, not "-" nor an existing device, pipe or
// socket. Only such a result streams to its file while the source is read,
// and only such a result gets a sidecar.
bool isRenamedTarget(const char* path) {
  struct stat status {};
  return std::strcmp(path, "-") != 0 && (::stat(path, &status) != 0 || S_ISREG(status.st_mode));
}

int runImport(const CommandLine& line) {
  const char* sourcePath = line.files[0];
  const char* numPath = line.files[1];
  const char* sourceName = shownName(sourcePath, "standardni vstup");
  const char* numName = shownName(numPath, "standardni vystup");
  ReadOptions options = line.readOptions();
  options.attributes = false;
  const Format* found = sourceFormat(sourcePath, options);
  if (found == nullptr) return 1;
  const Format& format = *found;
  CommandFiles files;
  addSourceFiles(format, sourcePath, files);
  addCrsFiles(line.crs, line.crsOf, files);
  addTargetFiles(kPointFileFormat, numPath, files);
  if (!files.check()) return 1;
  // The result is a point file whatever its name; a name of another format
  // is most often the source and the target swapped.
  const Format* named = formatOfName(numPath);
  if (named != nullptr && named->id != FormatId::pointFile) {
    reportError("cil prikazu import je bodovy soubor, jmeno '%s' ale patri formatu %s; do jinych "
                "formatu zapisuje prikaz export", numName, named->name);
    return 1;
  }
  if (format.id != FormatId::text && (line.xColumn.given() || line.yColumn.given())) {
    reportError("volby --x a --y plati jen pro text, '%s' je %s", sourceName,
                format.id == FormatId::las         ? "soubor LAS"
                : format.id == FormatId::pointFile ? "bodovy soubor"
                                                   : "zdroj GIS");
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
  if (!readSource(format, sourcePath, options, writer)) {
    if (writer.sinkFailed()) finishOutput(numPath, false, output);
    return 1;
  }
  const bool written = writer.finish() && (renamed || held.writeTo(output));
  if (!crsChosen) {
    crs = writer.info().crsWkt;
    // A failure leaves the uncommitted temporary file to OutputFile to remove.
    if (written && renamed && !expandStoredCrs(crs, false, sourceName)) return 1;
  }

  // The point file and its sidecar are both prepared before either is put
  // in place, and a signal meanwhile waits until both are.
  SidecarTarget sidecar;
  if (!prepareOutput(numPath, written, output) || !sidecar.prepare(numPath, crs, output)) {
    return 1;
  }
  {
    const CleanupSignalsBlocked blocked;
    if (!placeOutput(numPath, output) || !sidecar.place()) return 1;
  }
  const auto count = static_cast<long long>(writer.count());
  reportNote("%s %lld %s ze souboru '%s', %s do '%s'",
             countForm(count, {"nacten", "nacteny", "nacteno"}), count,
             countForm(count, kPointWords), sourceName,
             countForm(count, {"zapsan", "zapsany", "zapsano"}), numName);
  if (sidecar.written()) {
    std::string name;
    appendShown(name, crsName(crs), kShownNameCharacters);
    reportNote("souradnicovy system '%s' ulozen do '%s'", name.c_str(), sidecar.path().c_str());
  } else if (renamed) {
    sidecar.reportRemoval();
  } else if (!crs.empty()) {
    reportWarning("souradnicovy system se k '%s' neuklada, neni to obycejny soubor", numName);
  }
  return 0;
}

constexpr OptionId kOptions[] = {OptionId::format, OptionId::x,   OptionId::y,
                                 OptionId::layer,  OptionId::crs, OptionId::crsOf};

}  // namespace

extern const CommandSpec kImportCommand{
    .word = "import",
    .leastFiles = 2,
    .mostFiles = 2,
    .options = kOptions,
    .help = "  import ZDROJ NUM       nacte body ze zdroje do bodoveho souboru NUM; zdroj\n"
            "                         je text, LAS, GIS (i CSV:SOUBOR.csv jako CSV ve\n"
            "                         formatu GDAL, nebo cokoli s volbou --layer) nebo\n"
            "                         bodovy soubor\n",
    .check = nullptr,
    .run = runImport,
};

}  // namespace orvidan::num

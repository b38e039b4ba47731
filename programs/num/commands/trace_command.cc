// trace SOURCE TARGET --rd R [--cyd C] [--untraced FILE] [--whole-field]:
// orvidan's trace of any source, with counts, chains and the attributes
// carried by kind (means of measures, commonest values of codes); with
// --to FOLDER the batch of trace_batch.h.
#include "command_table.h"
#include "format_table.h"
#include "messages.h"
#include "progress.h"
#include "same_file.h"
#include "table_target.h"
#include "target_scale.h"
#include "trace_batch.h"
#include "trace_input.h"
#include "trace_report.h"
#include "trace_table.h"
#include "unnamed_file.h"

namespace orvidan::num {
namespace {

int runTrace(const CommandLine& line) {
  if (line.batchFolder != nullptr) return runTraceBatch(line);
  const char* sourcePath = line.files[0];
  const char* targetPath = line.files[1];
  const TraceRequest& settings = line.tracing;
  const char* untracedPath = line.untraced;
  const Format* sourceKind = sourceFormat(sourcePath, line.readOptions());
  if (sourceKind == nullptr) return 1;
  CommandFiles files;
  addSourceFiles(*sourceKind, sourcePath, files);
  addTargetFiles(targetFormat(targetPath), targetPath, files);
  if (untracedPath != nullptr) addTargetFiles(targetFormat(untracedPath), untracedPath, files);
  if (!files.check()) return 1;
  Progress& progress = commandProgress();
  // The source's temporary files, and the index when it must go on disk,
  // go beside the target when no temporary folder takes them.
  TraceInput source(shownName(sourcePath, "standardni vstup"), folderOf(targetPath));
  if (!openTraceInput(*sourceKind, sourcePath, line.readOptions(), source)) return 1;
  // Both results are opened before the trace, so that a target that cannot
  // be created costs no tracing, and put in place only once both are
  // written and prepared.
  TableTarget target;
  TableTarget untracedTarget;
  if (!target.open(targetPath)) return 1;
  if (untracedPath != nullptr && !untracedTarget.open(untracedPath)) return 1;
  TracedTable traced;
  TraceKeeping keep;
  keep.attributes = true;
  keep.labels = untracedPath != nullptr;
  keep.restarts = targetFormat(targetPath).id == FormatId::gis;
  PointTable untraced;
  if (!traceInput(source, settings, keep, progress, traced,
                  untracedPath != nullptr ? &untraced : nullptr)) {
    return 1;
  }
  // A LAS result's scale fits its system's unit and its spacing.
  if (!chooseTargetScale(targetPath, traced.centroids, target) ||
      (untracedPath != nullptr && !chooseTargetScale(untracedPath, untraced, untracedTarget))) {
    return 1;
  }
  if (!target.write(traced.centroids, progress, "zapis centroidu",
                    keep.restarts ? &traced.summary.restarts : nullptr)) {
    return 1;
  }
  if (untracedPath != nullptr && !untracedTarget.write(untraced, progress, "zapis netrasovanych")) {
    return 1;
  }
  if (!commitTargets({&target, untracedPath != nullptr ? &untracedTarget : nullptr})) return 1;
  reportTraceSummary(traced, settings);
  return 0;
}

bool checkOptions(const CommandLine& line) {
  if (!line.tracing.hasRadius) {
    reportError("prikaz trace potrebuje polomer: --rd R");
    return usageError();
  }
  return checkBatchOptions(line);
}

constexpr OptionId kOptions[] = {OptionId::format, OptionId::x, OptionId::y, OptionId::layer,
                                 OptionId::rd, OptionId::cyd,      OptionId::untraced,
                                 OptionId::wholeField, OptionId::to, OptionId::as,
                                 OptionId::jobs};

}  // namespace

extern const CommandSpec kTraceCommand{
    .word = "trace",
    .leastFiles = 2,
    .mostFiles = 2,
    .options = kOptions,
    .help = "  trace ZDROJ CIL --rd R trasuje jako orvidan; centroidy s count, chain\n"
            "                         a atributy (velicina prumerem, kod i text\n"
            "                         nejcastejsi hodnotou) do .num, textu, LAS nebo GIS\n"
            "  trace ZDROJ... --to SLOZKA --rd R\n"
            "                         davka: kazdy zdroj do SLOZKA pod svym jmenem, nekolik\n"
            "                         naraz; na konci tabulka souhrnu\n",
    .check = checkOptions,
    .run = runTrace,
};

}  // namespace orvidan::num

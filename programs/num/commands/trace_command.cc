// trace SOURCE TARGET --rd R [--cyd C] [--untraced FILE] [--whole-field]:
// orvidan's trace of any source, with counts, chains and mean attributes.
#include <cstring>

#include "command_table.h"
#include "format_table.h"
#include "messages.h"
#include "progress.h"
#include "same_file.h"
#include "table_target.h"
#include "trace_input.h"
#include "trace_report.h"
#include "trace_table.h"
#include "unnamed_file.h"

namespace orvidan::num {
namespace {

int runTrace(const CommandLine& line) {
  const char* sourcePath = line.files[0];
  const char* targetPath = line.files[1];
  const TraceRequest& settings = line.tracing;
  const char* untracedPath = line.untraced;
  if (untracedPath != nullptr && std::strcmp(untracedPath, "-") == 0 &&
      std::strcmp(targetPath, "-") == 0) {
    reportError("na standardni vystup muze jit jen jeden z vysledku");
    return 1;
  }
  if (!outputsAreNoInputs({targetPath, untracedPath}, {sourcePath})) return 1;
  Progress& progress = commandProgress();
  // The source's temporary files, and the index when it must go on disk,
  // go beside the target when no temporary folder takes them.
  TraceSource source(shownName(sourcePath, "standardni vstup"), folderOf(targetPath));
  if (!openTraceInput(sourcePath, line.readOptions(), source)) return 1;
  // Both results are opened before the trace, so that a target that cannot
  // be created costs no tracing, and committed only once both are written.
  TableTarget target;
  TableTarget untracedTarget;
  if (!target.open(targetPath)) return 1;
  if (untracedPath != nullptr && !untracedTarget.open(untracedPath)) return 1;
  TracedTable traced;
  TraceKeeping keep;
  keep.attributes = true;
  keep.labels = untracedPath != nullptr;
  keep.restarts = traceTargetFormat(targetPath).id == FormatId::gis;
  if (!traceSource(source, settings, keep, progress, traced)) return 1;
  PointTable untraced;
  if (untracedPath != nullptr && !untracedPoints(source, traced.summary.labels, untraced)) {
    return 1;
  }
  if (!target.write(traced.centroids, progress, "zapis centroidu",
                    keep.restarts ? &traced.summary.restarts : nullptr)) {
    return 1;
  }
  if (untracedPath != nullptr && !untracedTarget.write(untraced, progress, "zapis netrasovanych")) {
    return 1;
  }
  if (!target.commit()) return 1;
  if (untracedPath != nullptr && !untracedTarget.commit()) return 1;
  reportTraceSummary(traced.summary, settings);
  return 0;
}

bool checkOptions(const CommandLine& line) {
  if (line.tracing.hasRadius) return true;
  reportError("prikaz trace potrebuje polomer: --rd R");
  return usageError();
}

constexpr OptionId kOptions[] = {OptionId::x,  OptionId::y,        OptionId::layer,
                                 OptionId::rd, OptionId::cyd,      OptionId::untraced,
                                 OptionId::wholeField};

}  // namespace

extern const CommandSpec kTraceCommand{
    .word = "trace",
    .leastFiles = 2,
    .mostFiles = 2,
    .options = kOptions,
    .help = "  trace ZDROJ CIL --rd R trasuje jako orvidan; centroidy s count, chain\n"
            "                         a prumery atributu do .num, textu, LAS nebo GIS\n",
    .check = checkOptions,
    .run = runTrace,
};

}  // namespace orvidan::num

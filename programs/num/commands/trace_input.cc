#include "trace_input.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "file_steps.h"
#include "format_table.h"
#include "interrupted_calls.h"
#include "messages.h"
#include "point_file_read.h"
#include "point_record.h"
#include "sidecar.h"
#include "stored_crs.h"
#include "table_target.h"

namespace orvidan::num {
namespace {

enum class Opened { records, other, failed };

// A named point file's records, when it is a regular file, with the warning
// of its trailing bytes and the system of its sidecar, as its reader gives
// them.
Opened openRecords(const char* path, TraceSource& source) {
  FileDescriptor file(
      retryInterrupted([&] { return systemCalls().open(path, O_RDONLY | O_CLOEXEC, 0); }));
  if (!file.isOpen()) {
    reportInputFailure(path, InputStatus::cannotOpen, errno, -1, 0);
    return Opened::failed;
  }
  struct stat status {};
  if (systemCalls().fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) {
      reportInputFailure(path, InputStatus::isDirectory, 0, -1, 0);
      return Opened::failed;
    }
    return Opened::other;
  }
  const std::int64_t size = status.st_size;
  warnTrailingBytes(shownName(path, "standardni vstup"), size % kRecordBytes);
  SourceInfo info;
  if (!readSidecar(path, info.crsWkt)) return Opened::failed;
  source.takeRecords(std::move(file), size / kRecordBytes, info);
  return Opened::records;
}

}  // namespace

bool openTraceInput(const Format& format, const char* path, const ReadOptions& options,
                    TraceInput& input) {
  input.inFiles = format.id == FormatId::pointFile || format.id == FormatId::las;
  if (!input.inFiles) return readSourceTable(path, options, input.table);
  const char* shown = shownName(path, "standardni vstup");
  if (options.x.given() || options.y.given()) {
    reportError("volby --x a --y plati jen pro text, '%s' neni text", shown);
    return false;
  }
  TraceSource& source = input.files;
  const Opened opened = format.id == FormatId::pointFile && std::strcmp(path, "-") != 0
                            ? openRecords(path, source)
                            : Opened::other;
  if (opened == Opened::failed) return false;
  if (opened == Opened::other) {
    // The other columns are kept as attributes.
    ReadOptions reading = options;
    reading.attributes = true;
    if (!readSource(format, path, reading, source) || !source.finish()) return false;
  }
  // A system given by its code becomes WKT, as import stores it, for the
  // targets that keep only WKT (LAS 1.4, a sidecar).
  return expandStoredCrs(source.crsWkt(), false, shown);
}

bool traceInput(TraceInput& input, const TraceRequest& request, TraceKeeping keep,
                Progress& progress, TracedTable& result, PointTable* untraced) {
  if (input.inFiles) {
    return traceSource(input.files, request, keep, progress, result) &&
           (untraced == nullptr || untracedPoints(input.files, result.summary.labels, *untraced));
  }
  keep.consumeCoordinates = untraced == nullptr;
  if (!traceTable(input.table, request, keep, progress, result)) return false;
  if (untraced != nullptr) *untraced = untracedPoints(input.table, result.summary.labels);
  return true;
}

}  // namespace orvidan::num

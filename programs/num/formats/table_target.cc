/*
 * Moves whole tables between files and memory and commits results in stages. Reading goes from
 * sourceFormat through readSource into a table, which pointsOfTable reduces to bare coordinates. A
 * TableTarget is driven in the order open, write, prepare, place: a stream format puts its bytes
 * into output_ during write, while a format with a writeFile only notes what to write and does the
 * work in prepare. commitTargets runs the last two steps over several targets.
 */
#include "table_target.h"

#include <string>

#include "file_steps.h"
#include "format_table.h"
#include "messages.h"
#include "signal_cleanup.h"
#include "sidecar.h"
#include "stored_crs.h"

namespace orvidan::num {

bool readSourceTable(const char* path, const ReadOptions& options, PointTable& table) {
  const Format* found = sourceFormat(path, options);
  if (found == nullptr) return false;
  const Format& format = *found;
  // The format is known only after sourceFormat, so the column options are checked here, before
  // anything is read into the table.
  if (format.id != FormatId::text && (options.x.given() || options.y.given())) {
    reportError("volby --x a --y plati jen pro text, '%s' neni text",
                shownName(path, "standardni vstup"));
    return false;
  }
  // The other columns are kept as attributes.
  ReadOptions reading = options;
  reading.attributes = true;
  // A system given by its code becomes WKT, as import stores it, for the
  // targets that keep only WKT (LAS 1.4, a sidecar).
  return readSource(format, path, reading, table) &&
         expandStoredCrs(table.info.crsWkt, false, shownName(path, "standardni vstup"));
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

namespace {

void addCompanions(const Format& format, const char* path, std::vector<std::string>& names) {
  if (format.companions != nullptr) format.companions(path, names);
}

}  // namespace

// For a new "a.num" the outputs are "a.num" and "a.num.prj"; for "-" the point file format adds no
// companion.
void addTargetFiles(const Format& format, const char* path, CommandFiles& files) {
  files.output(path);
  std::vector<std::string> names;
  addCompanions(format, path, names);
  for (const std::string& name : names) files.output(name);
}

void addSourceFiles(const Format& format, const char* path, CommandFiles& files) {
  files.input(path);
  std::vector<std::string> names;
  addCompanions(format, path, names);
  for (const std::string& name : names) files.input(name);
}

bool TableTarget::open(const char* path) {
  format_ = &targetFormat(path);
  write_.path = path;
  // A format that declines the path ends here, before a temporary file or folder is opened.
  if (format_->available != nullptr && !format_->available(path)) return false;
  if (format_->writeFile != nullptr) return openOutputFolder(path, folder_);
  return openOutput(path, output_);
}

bool TableTarget::write(const PointTable& table, Progress& progress, const char* what,
                        const std::vector<std::int64_t>* restarts) {
  // write_ keeps addresses, not copies. A format with a writeFile uses them only in prepare, so
  // progress and what must also stay alive until then.
  write_.table = &table;
  write_.restarts = restarts;
  write_.progress = &progress;
  write_.what = what;
  if (format_->writeFile != nullptr) {
    written_ = true;
    return true;
  }
  written_ = format_->writeStream(write_, output_);
  progress.finish();
  if (written_) return true;
  // The writers report their own failures but the sink's.
  if (output_.writeError() != 0) prepareOutput(write_.path, false, output_);
  return false;
}

// LAS and GIS targets carry the table's system themselves; a point file's
// goes into its sidecar.
bool TableTarget::prepare() {
  if (format_->writeFile != nullptr) {
    return format_->writeFile(write_, folder_.stagedTarget().c_str());
  }
  if (!prepareOutput(write_.path, written_, output_)) return false;
  // The sidecar takes its mode from output_ and its system from the table, which is read again
  // here, after write has returned.
  return format_->id != FormatId::pointFile ||
         sidecar_.prepare(write_.path, write_.table->info.crsWkt, output_);
}

bool TableTarget::place() {
  if (format_->writeFile != nullptr) {
    std::vector<std::string> stale;
    // The names are made from the folder's final target, not its staged one, as they stand for
    // files that an earlier result may have left there.
    addCompanions(*format_, folder_.target().c_str(), stale);
    return placeOutputFolder(write_.path, stale, folder_);
  }
  // The points go first: if placing them fails, the sidecar of the earlier points is still
  // untouched.
  if (!placeOutput(write_.path, output_)) return false;
  if (format_->id != FormatId::pointFile) return true;
  if (!sidecar_.place()) return false;
  sidecar_.reportRemoval();
  return true;
}

// Two passes keep the results together: with targets A and B, a failure in preparing B returns
// before A has been placed. Once the second pass has begun that no longer holds, and a failure in
// placing B leaves A in place.
bool commitTargets(std::initializer_list<TableTarget*> targets) {
  for (TableTarget* target : targets) {
    if (target != nullptr && !target->prepare()) return false;
  }
  // A signal while the targets are put in place waits until all are.
  const CleanupSignalsBlocked blocked;
  for (TableTarget* target : targets) {
    if (target != nullptr && !target->place()) return false;
  }
  return true;
}

}  // namespace orvidan::num

#include "table_target.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "file_steps.h"
#include "format_table.h"
#include "messages.h"
#include "sidecar.h"
#include "stored_crs.h"

namespace orvidan::num {

bool readSourceTable(const char* path, const ReadOptions& options, PointTable& table) {
  const Format* found = sourceFormat(path, options);
  if (found == nullptr) return false;
  const Format& format = *found;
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

bool TableTarget::open(const char* path) {
  format_ = &targetFormat(path);
  write_.path = path;
  if (format_->available != nullptr && !format_->available(path)) return false;
  if (format_->writeFile != nullptr) return true;
  return openOutput(path, output_);
}

bool TableTarget::write(const PointTable& table, Progress& progress, const char* what,
                        const std::vector<std::int64_t>* restarts) {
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
  if (output_.writeError() != 0) finishOutput(write_.path, false, output_);
  return false;
}

// A point file target's coordinate system goes into its NAME.num.prj
// sidecar, written to its own temporary file and renamed after the point
// file; a sidecar an earlier result left is removed when there is none (LAS
// and GIS targets carry the table's system themselves). Standard output and
// devices get no sidecar.
bool TableTarget::commit() {
  if (format_->writeFile != nullptr) return format_->writeFile(write_);
  const char* path = write_.path;
  struct stat status {};
  const bool regular =
      std::strcmp(path, "-") != 0 && (::stat(path, &status) != 0 || S_ISREG(status.st_mode));
  const bool pointFile = format_->id == FormatId::pointFile;
  const std::string& crs = write_.table->info.crsWkt;
  const std::string sidecar = sidecarPath(path);
  OutputFile sidecarOutput;
  bool sidecarWritten = true;
  const bool withSidecar = pointFile && regular && !crs.empty();
  if (written_ && withSidecar) {
    if (!openOutput(sidecar.c_str(), sidecarOutput)) return false;
    sidecarWritten = sidecarOutput.write(crs) && sidecarOutput.write("\n");
  }
  if (!finishOutput(path, written_, output_)) return false;
  if (withSidecar) return finishOutput(sidecar.c_str(), sidecarWritten, sidecarOutput);
  if (pointFile && regular) removeStaleSidecar(path);
  return true;
}

}  // namespace orvidan::num

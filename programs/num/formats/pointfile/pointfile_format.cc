#include "pointfile_format.h"

#include <sys/stat.h>

#include <cstring>

#include "messages.h"
#include "point_file_read.h"
#include "progress.h"
#include "record_writer.h"
#include "sidecar.h"

namespace orvidan::num {
namespace {

constexpr const char* kExtensions[] = {".num"};

bool readSource(const char* path, const ReadOptions&, PointConsumer& consumer) {
  return readPointFile(path, consumer);
}

// X and Y of every point as one record; the attributes have no room, and
// texts left out are named.
bool writeRecords(const TableWrite& write, ByteSink& sink) {
  RecordWriter writer(sink);
  const PointTable& table = *write.table;
  const std::size_t n = table.xs.size();
  for (std::size_t i = 0; i < n; ++i) {
    write.progress->update(write.what, static_cast<std::int64_t>(i), static_cast<std::int64_t>(n));
    if (!writer.point(table.xs[i], table.ys[i], {})) return false;
  }
  if (!writer.finish()) return false;
  noteTextsLeftOut(table, shownName(write.path, "standardni vystup"), "bodovy soubor");
  return true;
}

// The sidecar of a named file that is, or will be, a regular one.
void companions(const char* path, std::vector<std::string>& names) {
  struct stat status {};
  if (std::strcmp(path, "-") == 0 || (::stat(path, &status) == 0 && !S_ISREG(status.st_mode))) {
    return;
  }
  names.push_back(sidecarPath(path));
}

}  // namespace

const Format kPointFileFormat{
    .id = FormatId::pointFile,
    .name = "num",
    .extensions = kExtensions,
    .readExtensions = {},
    .prefixes = {},
    .recognises = nullptr,
    .read = readSource,
    .writeStream = writeRecords,
    .writeFile = nullptr,
    .companions = companions,
};

}  // namespace orvidan::num

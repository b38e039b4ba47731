#include "gis_format.h"

namespace orvidan::num {
namespace {

bool readSource(const char* path, const ReadOptions& options, PointConsumer& consumer) {
  return readGis(path, options.layer, consumer);
}

// The layer of points and, for the centroids of a trace, the layer of chains.
bool writeTable(const TableWrite& write, const char* staged) {
  if (write.restarts == nullptr) return writeGisStaged(write.path, staged, *write.table, nullptr);
  const std::span<const std::int64_t> restarts(*write.restarts);
  return writeGisStaged(write.path, staged, *write.table, &restarts);
}

// A build without GDAL says so for the target `path`.
bool available(const char* path) { return haveGis() || writeGis(path, PointTable()); }

}  // namespace

const Format kGisFormat{
    .id = FormatId::gis,
    .name = "gis",
    .extensions = kGisExtensions,
    .readExtensions = kGisReadExtensions,
    .prefixes = kGisPrefixes,
    .recognises = looksLikeGis,
    .read = readSource,
    .writeStream = nullptr,
    .writeFile = writeTable,
    .available = available,
    .companions = gisCompanions,
};

}  // namespace orvidan::num

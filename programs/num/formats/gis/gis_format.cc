#include "gis_format.h"

namespace orvidan::num {
namespace {

bool readSource(const char* path, const ReadOptions& options, PointConsumer& consumer) {
  return readGis(path, options.layer, consumer);
}

// The layer of points and, for the centroids of a trace, the layer of chains.
bool writeTable(const TableWrite& write) {
  return write.restarts != nullptr ? writeGisWithChains(write.path, *write.table, *write.restarts)
                                   : writeGis(write.path, *write.table);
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
};

}  // namespace orvidan::num

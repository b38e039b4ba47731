#include "text_format.h"

#include "text_import.h"
#include "text_table_writer.h"

namespace orvidan::num {
namespace {

constexpr const char* kExtensions[] = {".txt", ".csv", ".tsv", ".xyz"};

bool readSource(const char* path, const ReadOptions& options, PointConsumer& consumer) {
  return readTextSource(path, options, consumer, nullptr);
}

}  // namespace

bool readTextSource(const char* path, const ReadOptions& options, PointConsumer& consumer,
                    bool (*refusesStream)(const char* name, const unsigned char* bytes,
                                          std::int64_t size)) {
  TextColumns columns;
  columns.x = options.x;
  columns.y = options.y;
  columns.keepAttributes = options.attributes;
  return readText(path, columns, consumer, refusesStream);
}

const Format kTextFormat{
    .id = FormatId::text,
    .name = "text",
    .extensions = kExtensions,
    .prefixes = {},
    .recognises = nullptr,
    .read = readSource,
    .writeStream = writeTextTable,
    .writeFile = nullptr,
};

}  // namespace orvidan::num

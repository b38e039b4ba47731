#include "text_format.h"

#include "text_import.h"
#include "text_table_writer.h"

namespace orvidan::num {
namespace {

constexpr const char* kExtensions[] = {".txt", ".csv", ".tsv", ".xyz"};

bool readSource(const char* path, const ReadOptions& options, PointConsumer& consumer) {
  TextColumns columns;
  columns.x = options.x;
  columns.y = options.y;
  columns.keepAttributes = options.attributes;
  return readText(path, columns, consumer);
}

}  // namespace

bool looksLikeText(const unsigned char* bytes, std::int64_t size) {
  // A stray control byte does not make a text binary: up to one in 32 bytes
  // is taken, a NUL byte never.
  std::int64_t control = 0;
  for (std::int64_t i = 0; i < size; ++i) {
    const unsigned char c = bytes[i];
    if (c == 0) return false;
    if ((c < 0x20 && (c < '\t' || c > '\r')) || c == 0x7F) ++control;
  }
  return size > 0 && control * 32 <= size;
}

const Format kTextFormat{
    .id = FormatId::text,
    .name = "text",
    .extensions = kExtensions,
    .readExtensions = {},
    .prefixes = {},
    .recognises = looksLikeText,
    .read = readSource,
    .writeStream = writeTextTable,
    .writeFile = nullptr,
};

}  // namespace orvidan::num

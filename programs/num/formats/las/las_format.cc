#include "las_format.h"

#include "count_words.h"
#include "messages.h"
#include "progress.h"

namespace orvidan::num {
namespace {

constexpr const char* kExtensions[] = {".las"};

bool readSource(const char* path, const ReadOptions&, PointConsumer& consumer) {
  return readLas(path, consumer);
}

// A table as LAS 1.4 at the default scale, with a note of the points that
// scale rounded.
bool writeTable(const TableWrite& write, ByteSink& sink) {
  std::int64_t rounded = 0;
  if (!writeLas(*write.table, LasWriteOptions{}, sink, rounded)) return false;
  if (rounded > 0) {
    const auto count = static_cast<long long>(rounded);
    reportNote("soubor '%s': %lld %s %s na meritko LAS", shownName(write.path, "standardni vystup"),
               count, countForm(count, kPointWords),
               countForm(count, {"zaokrouhlen", "zaokrouhleny", "zaokrouhleno"}));
  }
  return true;
}

}  // namespace

const Format kLasFormat{
    .id = FormatId::las,
    .name = "las",
    .extensions = kExtensions,
    .readExtensions = {},
    .prefixes = {},
    .recognises = looksLikeLas,
    .read = readSource,
    .writeStream = writeTable,
    .writeFile = nullptr,
};

}  // namespace orvidan::num

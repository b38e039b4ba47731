#include "las_format.h"

#include "count_words.h"
#include "messages.h"
#include "number_text.h"
#include "progress.h"

namespace orvidan::num {
namespace {

constexpr const char* kExtensions[] = {".las"};

bool readSource(const char* path, const ReadOptions&, PointConsumer& consumer) {
  return readLas(path, consumer);
}

// A table as LAS 1.4 at the scale chosen for it (heights at the default),
// with a note of the text attributes left out and of the points that scale
// rounded and by how much at most.
bool writeTable(const TableWrite& write, ByteSink& sink) {
  LasWriteOptions options;
  if (write.lasScale > 0) {
    options.zScale = options.scale;
    options.scale = write.lasScale;
  }
  std::int64_t rounded = 0;
  double largest = 0;
  if (!writeLas(*write.table, options, sink, rounded, &largest)) return false;
  noteTextsLeftOut(*write.table, shownName(write.path, "standardni vystup"), "LAS");
  if (rounded > 0) {
    const auto count = static_cast<long long>(rounded);
    char scale[kNumberTextCapacity + 1] = {};
    formatNumber(options.scale, scale);
    reportNote("soubor '%s': %lld %s %s na meritko LAS %s, nejvic o %.3g",
               shownName(write.path, "standardni vystup"), count, countForm(count, kPointWords),
               countForm(count, {"zaokrouhlen", "zaokrouhleny", "zaokrouhleno"}), scale, largest);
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

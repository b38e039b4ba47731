#include "format_table.h"

#include <strings.h>

#include <cstring>

#include "gis_format.h"
#include "input_file.h"
#include "las_format.h"
#include "messages.h"
#include "pointfile_format.h"
#include "text_format.h"

namespace orvidan::num {
namespace {

// The rows of the table: one a format.
constexpr const Format* kFormats[] = {&kPointFileFormat, &kTextFormat, &kLasFormat, &kGisFormat};

// The longest start a format is told by.
constexpr std::int64_t kStartBytes = 4;

// True when a format that is told by its content claims the first bytes of
// `path`, a named regular file (standard input only when `standardInput`).
bool startsAs(const char* path, const Format& format, bool standardInput) {
  if (format.recognises == nullptr) return false;
  if (!standardInput && std::strcmp(path, "-") == 0) return false;
  unsigned char start[kStartBytes] = {};
  std::int64_t got = 0;
  peekStart(path, start, kStartBytes, got);
  return format.recognises(start, got);
}

// Refuses a pipe whose first block starts as LAS, which is read from
// regular files alone.
bool refusesStream(const char* name, const unsigned char* bytes, std::int64_t size) {
  if (!kLasFormat.recognises(bytes, size)) return false;
  reportError("'%s' je soubor LAS v roure; LAS lze cist jen z obycejneho souboru", name);
  return true;
}

}  // namespace

std::span<const Format* const> formatTable() { return kFormats; }

bool namesFormat(const char* path, const Format& format) {
  for (const char* prefix : format.prefixes) {
    if (std::strncmp(path, prefix, std::strlen(prefix)) == 0) return true;
  }
  const std::size_t length = std::strlen(path);
  for (const char* extension : format.extensions) {
    const std::size_t tail = std::strlen(extension);
    if (length > tail && ::strcasecmp(path + length - tail, extension) == 0) return true;
  }
  return false;
}

const Format& traceSourceFormat(const char* path, const ReadOptions& options) {
  if (options.layer != nullptr || namesFormat(path, kGisFormat)) return kGisFormat;
  if (namesFormat(path, kPointFileFormat)) return kPointFileFormat;
  return startsAs(path, kLasFormat, false) ? kLasFormat : kTextFormat;
}

const Format& pointsSourceFormat(const char* path) {
  if (namesFormat(path, kGisFormat)) return kGisFormat;
  if (startsAs(path, kLasFormat, false)) return kLasFormat;
  return namesFormat(path, kTextFormat) ? kTextFormat : kPointFileFormat;
}

const Format& importSourceFormat(const char* path, const ReadOptions& options) {
  if (options.layer != nullptr || namesFormat(path, kGisFormat)) return kGisFormat;
  return startsAs(path, kLasFormat, true) ? kLasFormat : kTextFormat;
}

const Format& traceTargetFormat(const char* path) {
  if (namesFormat(path, kGisFormat)) return kGisFormat;
  if (namesFormat(path, kPointFileFormat)) return kPointFileFormat;
  return namesFormat(path, kLasFormat) ? kLasFormat : kTextFormat;
}

const Format& exportTargetFormat(const char* path) {
  if (namesFormat(path, kLasFormat)) return kLasFormat;
  return namesFormat(path, kGisFormat) ? kGisFormat : kTextFormat;
}

bool readSource(const Format& format, const char* path, const ReadOptions& options,
                PointConsumer& consumer) {
  if (format.id == FormatId::text) return readTextSource(path, options, consumer, refusesStream);
  return format.read(path, options, consumer);
}

}  // namespace orvidan::num

#include "format_table.h"

#include <strings.h>

#include <cstring>

#include "gis_format.h"
#include "input_file.h"
#include "las_format.h"
#include "messages.h"
#include "pointfile_format.h"
#include "point_record.h"
#include "text_format.h"

namespace orvidan::num {
namespace {

// The rows of the table: one a format.
constexpr const Format* kFormats[] = {&kPointFileFormat, &kTextFormat, &kLasFormat, &kGisFormat};

// True when the name ends in one of `extensions`, letter case ignored.
bool endsIn(const char* path, std::span<const char* const> extensions) {
  const std::size_t length = std::strlen(path);
  for (const char* extension : extensions) {
    const std::size_t tail = std::strlen(extension);
    if (length > tail && ::strcasecmp(path + length - tail, extension) == 0) return true;
  }
  return false;
}

}  // namespace

const Format* formatOfName(const char* path) {
  for (const Format* format : kFormats) {
    for (const char* prefix : format->prefixes) {
      if (std::strncmp(path, prefix, std::strlen(prefix)) == 0) return format;
    }
  }
  for (const Format* format : kFormats) {
    if (endsIn(path, format->extensions) || endsIn(path, format->readExtensions)) return format;
  }
  return nullptr;
}

namespace {

// The fewest first bytes of a file named as a point file that, all text,
// make it text: fewer could be a record's bytes by chance.
constexpr std::int64_t kTextInPointFileBytes = 256;

// Refuses a file whose name claims `named` while its first bytes are plainly
// another format's: LAS or a binary GIS file named as text, text named as a
// point file. True after reporting.
bool contentBelies(const char* path, const Format& named) {
  if (named.id != FormatId::text && named.id != FormatId::pointFile) return false;
  unsigned char bytes[kFormatStartBytes] = {};
  const InputStart start = peekStart(path, bytes, kFormatStartBytes);
  if (!start.readable || start.directory) return false;
  const Format* actual = nullptr;
  if (named.id == FormatId::text) {
    if (kLasFormat.recognises(bytes, start.got)) actual = &kLasFormat;
    if (kGisFormat.recognises(bytes, start.got) && !kTextFormat.recognises(bytes, start.got)) {
      actual = &kGisFormat;
    }
  } else if (start.got >= kTextInPointFileBytes && kTextFormat.recognises(bytes, start.got)) {
    actual = &kTextFormat;
  }
  if (actual == nullptr) return false;
  reportError("soubor '%s' ma jmeno formatu %s, ale jeho obsah je ve formatu %s; zvolte format "
              "volbou --format %s",
              path, named.name, actual->name, actual->name);
  return true;
}

// Refuses a source whose format its name does not tell and its first bytes
// do not either; says what they are and how to choose.
void refuseUnknown(const char* name, const unsigned char* bytes, const InputStart& start) {
  std::int64_t at = 0;
  while (at < start.got && kTextFormat.recognises(bytes + at, 1)) ++at;
  reportError("soubor '%s': format nelze urcit: neni to text (byte 0x%02x na pozici %lld), LAS "
              "ani GIS a jeho velikost (%lld B) neni nasobkem %lld jako u bodoveho souboru; "
              "zvolte format volbou --format num|text|las|gis",
              name, static_cast<unsigned>(bytes[at]), static_cast<long long>(at),
              static_cast<long long>(start.size), static_cast<long long>(kRecordBytes));
}

}  // namespace

std::span<const Format* const> formatTable() { return kFormats; }

const Format* formatNamed(const char* name) {
  for (const Format* format : kFormats) {
    if (std::strcmp(format->name, name) == 0) return format;
  }
  return nullptr;
}

bool namesFormat(const char* path, const Format& format) {
  for (const char* prefix : format.prefixes) {
    if (std::strncmp(path, prefix, std::strlen(prefix)) == 0) return true;
  }
  return endsIn(path, format.extensions);
}

const Format* sourceFormat(const char* path, const ReadOptions& options) {
  if (options.format != nullptr) return options.format;
  if (options.layer != nullptr) return &kGisFormat;
  const bool standardInput = std::strcmp(path, "-") == 0;
  if (!standardInput) {
    if (const Format* named = formatOfName(path)) {
      return contentBelies(path, *named) ? nullptr : named;
    }
  }
  unsigned char bytes[kFormatStartBytes] = {};
  const InputStart start = peekStart(path, bytes, kFormatStartBytes);
  // What cannot be looked at is left to the text reader, which says why.
  if (!start.readable || start.directory) return &kTextFormat;
  const char* name = shownName(path, "standardni vstup");
  if (kLasFormat.recognises(bytes, start.got)) return &kLasFormat;
  if (kGisFormat.recognises(bytes, start.got)) {
    if (!start.stream) return &kGisFormat;
    reportError("'%s' je zdroj GIS v roure; GIS lze cist jen ze souboru zadaneho jmenem", name);
    return nullptr;
  }
  if (start.got >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                         (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
    reportError("soubor '%s' je text v kodovani UTF-16; prevedte ho do UTF-8 (napr. iconv)",
                name);
    return nullptr;
  }
  if (start.got > 0 && kTextFormat.recognises(bytes, start.got)) return &kTextFormat;
  if (start.stream || start.size % kRecordBytes == 0) return &kPointFileFormat;
  refuseUnknown(name, bytes, start);
  return nullptr;
}

const Format& targetFormat(const char* path) {
  if (namesFormat(path, kGisFormat)) return kGisFormat;
  if (namesFormat(path, kPointFileFormat)) return kPointFileFormat;
  return namesFormat(path, kLasFormat) ? kLasFormat : kTextFormat;
}

bool readSource(const Format& format, const char* path, const ReadOptions& options,
                PointConsumer& consumer) {
  return format.read(path, options, consumer);
}

}  // namespace orvidan::num

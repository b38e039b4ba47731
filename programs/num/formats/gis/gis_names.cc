// Which names and first bytes orvidan-num hands to the GIS formats, in every
// build: the extensions of the formats it writes, GDAL's "CSV:" prefix, which
// asks for GDAL's reading of a CSV file (a plain .csv stays orvidan-num's
// text), the signatures of the files it reads, and the files that go with a
// shapefile.
#include <strings.h>

#include <cctype>
#include <cstring>

#include "gis_format.h"

namespace orvidan::num {
namespace {

// The files of a shapefile beside its .shp, in lower case.
constexpr const char* kShapefileCompanions[] = {".shx", ".dbf", ".prj", ".cpg",
                                                ".qix", ".sbn", ".sbx"};

}  // namespace

void gisCompanions(const char* path, std::vector<std::string>& names) {
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || std::strchr(dot, '/') != nullptr || ::strcasecmp(dot, ".shp") != 0) return;
  const std::string stem(path, static_cast<std::size_t>(dot - path));
  const bool upper = std::isupper(static_cast<unsigned char>(dot[1])) != 0;
  for (const char* extension : kShapefileCompanions) {
    std::string name = stem + extension;
    if (upper) {
      for (std::size_t i = stem.size(); i < name.size(); ++i) {
        name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
      }
    }
    names.push_back(std::move(name));
  }
}

bool isGisName(const char* path) {
  for (const char* prefix : kGisPrefixes) {
    if (std::strncmp(path, prefix, std::strlen(prefix)) == 0) return true;
  }
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr || std::strchr(dot, '/') != nullptr) return false;
  for (const char* extension : kGisExtensions) {
    if (::strcasecmp(dot, extension) == 0) return true;
  }
  return false;
}

bool looksLikeGis(const unsigned char* bytes, std::int64_t size) {
  const auto startsWith = [bytes, size](const char* signature, std::int64_t length) {
    return size >= length && std::memcmp(bytes, signature, static_cast<std::size_t>(length)) == 0;
  };
  if (startsWith("SQLite format 3", 16) || startsWith("fgb\x03", 4) ||
      startsWith("\x00\x00\x27\x0a", 4)) {
    return true;
  }
  std::int64_t at = startsWith("\xEF\xBB\xBF", 3) ? 3 : 0;
  while (at < size && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' ||
                       bytes[at] == '\n')) {
    ++at;
  }
  return at < size && (bytes[at] == '<' || bytes[at] == '{');
}

}  // namespace orvidan::num

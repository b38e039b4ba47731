#include "gis_crs.h"

#include <cpl_conv.h>
#include <strings.h>

#include "gis_format.h"
#include "gdal_session.h"

namespace orvidan::num {

bool spatialReferenceOf(const std::string& text, OGRSpatialReference& crs) {
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  const char* begin = text.c_str() + (start == std::string::npos ? text.size() : start);
  // An EPSG code through GDAL's reading of user input, without file or network
  // access; everything else as WKT, the only other form stored.
  if (::strncasecmp(begin, "EPSG:", 5) == 0) {
    return crs.SetFromUserInput(begin, OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get()) ==
           OGRERR_NONE;
  }
  return crs.importFromWkt(begin) == OGRERR_NONE;
}

std::string wktOf(const OGRSpatialReference& crs) {
  char* text = nullptr;
  if (crs.exportToWkt(&text) != OGRERR_NONE) {
    // Some systems have no WKT 1 form; WKT 2 holds every one.
    CPLFree(text);
    text = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", nullptr};
    if (crs.exportToWkt(&text, options) != OGRERR_NONE) {
      CPLFree(text);
      return {};
    }
  }
  std::string wkt = text == nullptr ? "" : text;
  CPLFree(text);
  return wkt;
}

CrsExpansion expandCrs(const std::string& text, std::string& wkt) {
  wkt = text;
  GdalMessages messages;
  OGRSpatialReference crs;
  if (!spatialReferenceOf(text, crs)) return CrsExpansion::unknown;
  std::string expanded = wktOf(crs);
  if (expanded.empty()) return CrsExpansion::unknown;
  wkt = std::move(expanded);
  return CrsExpansion::expanded;
}

bool isUndefinedSystem(const OGRSpatialReference& crs) {
  const char* name = crs.GetName();
  return name != nullptr && (::strcasecmp(name, kUndefinedCartesian) == 0 ||
                             ::strcasecmp(name, "Undefined geographic SRS") == 0);
}

}  // namespace orvidan::num

// Coordinate reference systems as orvidan-num stores them: as WKT, or as
// "EPSG:n" where only the code is known. These functions read the text alone,
// without GDAL, files or messages: pure functions over the caller's
// characters. Where a system is stored beside a point file, and how a code
// becomes WKT, is formats/pointfile/sidecar.h and formats/stored_crs.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvidan::num {

// The most bytes a coordinate system is read from: a sidecar, the file of
// --crs @FILE, a LAS record. The longest WKT of the EPSG registry is about
// 10 KB.
inline constexpr std::int64_t kLongestCrsText = std::int64_t{1} << 20;

// True when `text` is a system as orvidan-num takes it from the user, a
// sidecar or a LAS record, blanks around allowed: "EPSG:n" with n from 1 to
// 999999999, or WKT (1 or 2) as a reader of WKT would take it: a keyword of a
// coordinate system, its contents in balanced brackets or parentheses that
// begin with the quoted name (BOUNDCRS with its source system), quotes
// closed, nothing after the last bracket, and no control character but tab
// and line ends. `crs` is then its stored form. Text of more than
// kLongestCrsText bytes is no system.
bool parseCrsText(std::string_view text, std::string& crs);

// The system's name for people: the first quoted name of the WKT
// ("WGS 84 / UTM zone 33N"), or the stored text itself for EPSG:n.
std::string crsName(std::string_view crs);

// The code n of a stored system "EPSG:n"; 0 for WKT or anything else.
unsigned epsgCodeOf(std::string_view crs);

// True when the stored system is WKT (a keyword and its bracketed contents).
bool isWkt(std::string_view crs);

// What a stored system is, as far as its text tells without GDAL.
enum class CrsKind { projected, geographic, other };

// The system's EPSG code and kind: for "EPSG:n" the code, and the kind by
// the code's range in the EPSG registry (4000-4999 geographic, any other
// projected); for WKT the code of the outermost AUTHORITY["EPSG",...] or
// ID["EPSG",...] (0 without one) and the kind by the outermost keyword
// (PROJCS/PROJCRS, GEOGCS/GEOGCRS; other for compound, vertical and the rest).
CrsKind crsKindOf(std::string_view crs, unsigned& epsg);

// `text` without the blanks, tabs and line ends around it, as a system is
// read from a file.
std::string_view trimSpace(std::string_view text);

}  // namespace orvidan::num

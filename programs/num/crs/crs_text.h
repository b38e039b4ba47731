// The coordinate reference system of a point file travels beside it in a
// sidecar file: NAME.num.prj for NAME.num, holding the system as WKT, or as
// "EPSG:n" where only the code was given and the build has no GDAL to expand
// it (expandCrs of formats.h). The point file format itself has no room for
// it. The functions that read report their failures on standard error; the
// functions of the text alone are pure.
#pragma once

#include <string>
#include <string_view>

namespace orvidan::num {

// The sidecar's name: the point file's whole name and ".prj".
std::string sidecarPath(const char* pointFile);

// Reads the system of the point file `pointFile` from its sidecar into `crs`,
// which stays empty without a sidecar (and for "-"). False after reporting a
// sidecar that exists but cannot be read.
bool readSidecar(const char* pointFile, std::string& crs);

// Reads the argument of --crs: "EPSG:n" (any letter case; kept as "EPSG:n"),
// WKT text, or "@FILE" holding either. False after reporting a file that
// cannot be read or holds neither; a text argument has been checked with
// parseCrsText when the command line was read, and is not reported again.
bool readCrsArgument(const char* argument, std::string& crs);

// True when `text` is a system as --crs takes it, EPSG:n or WKT (a keyword and
// its bracketed contents, blanks around allowed); `crs` is then its stored form.
bool parseCrsText(std::string_view text, std::string& crs);

// The system the options give: --crs (`crsText`) or the sidecar of the
// point file --crs-of names (`crsOfFile`); either may be null. `chosen` says
// whether one was given. False after reporting a failure, or a point file of
// --crs-of without a system.
bool chosenCrs(const char* crsText, const char* crsOfFile, std::string& crs, bool& chosen);

// Expands the system `crs` given as "EPSG:n" into WKT where the build has
// GDAL (expandCrs of formats.h), for a sidecar or a LAS or GIS target; other
// text stays as it is. A code GDAL does not know is an error when the user
// gave it (`chosen`) and is kept as it is, with a warning naming the source
// `sourceName`, when it came from the source. False after reporting a failure.
bool expandStoredCrs(std::string& crs, bool chosen, const char* sourceName);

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

}  // namespace orvidan::num

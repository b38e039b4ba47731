// The coordinate system a command stores with its result: the one the user
// chose (--crs, --crs-of) or the source's, a code expanded into WKT where the
// build has GDAL. Each function reports its own failure on standard error
// and returns false.
#pragma once

#include <string>

#include "same_file.h"

namespace orvidan::num {

// Reads the argument of --crs: "EPSG:n" (any letter case; kept as "EPSG:n"),
// WKT text, or "@FILE" holding either, read by readCrsFile (sidecar.h).
// False after reporting a file that cannot be read or holds neither; a text
// argument has been checked with parseCrsText when the command line was
// read, and is not reported again.
bool readCrsArgument(const char* argument, std::string& crs);

// The system the options give: --crs (`crsText`) or that of the source
// --crs-of names (`crsOfFile`: a point file's sidecar, any other source's
// own system); either may be null. `chosen` says whether one was given.
// False after reporting a failure, or a source of --crs-of without a system.
bool chosenCrs(const char* crsText, const char* crsOfFile, std::string& crs, bool& chosen);

// Adds to `files` as inputs the files that --crs (`crsText`, "@FILE") and
// --crs-of (the sidecar of `crsOfFile`) read; either may be null.
void addCrsFiles(const char* crsText, const char* crsOfFile, CommandFiles& files);

// Expands the system `crs` given as "EPSG:n" into WKT where the build has
// GDAL (expandCrs of gis_format.h), for a sidecar or a LAS or GIS target;
// other text stays as it is. A code GDAL does not know is an error when the
// user gave it (`chosen`) and is kept as it is, with a warning naming the
// source `sourceName`, when it came from the source.
bool expandStoredCrs(std::string& crs, bool chosen, const char* sourceName);

}  // namespace orvidan::num

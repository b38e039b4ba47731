// The coordinate reference system of a point file travels beside it in a
// sidecar file: NAME.num.prj for NAME.num, holding the system as WKT, or as
// "EPSG:n" where only the code was given and the build has no GDAL to expand
// it. The point file format itself has no room for it. Each function reports
// its own failure on standard error.
#pragma once

#include <string>

namespace orvidan::num {

// The sidecar's name: the point file's whole name and ".prj".
std::string sidecarPath(const char* pointFile);

// Reads the system of the point file `pointFile` from its sidecar into `crs`,
// which stays empty without a sidecar (and for "-"). False after reporting a
// sidecar that exists but cannot be read.
bool readSidecar(const char* pointFile, std::string& crs);

// Removes the sidecar that an earlier result left beside the new point file
// `pointFile`, whose system is not known: a note when one was removed, a
// warning when one could not be.
void removeStaleSidecar(const char* pointFile);

}  // namespace orvidan::num

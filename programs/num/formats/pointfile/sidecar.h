// The coordinate reference system of a point file travels beside it in a
// sidecar file: NAME.num.prj for NAME.num, holding the system as WKT, or as
// "EPSG:n" where only the code was given and the build has no GDAL to expand
// it. The point file format itself has no room for it. Every system that
// orvidan-num takes from a file, a sidecar or --crs @FILE, passes one check
// here: a regular file of a bounded size (bounded_file.h) that holds a
// system (parseCrsText of crs_text.h); its bytes are never taken otherwise.
// Each function reports its own failure on standard error.
#pragma once

#include <string>

#include "bounded_file.h"

namespace orvidan::num {

// The sidecar's name: the point file's whole name and ".prj".
std::string sidecarPath(const char* pointFile);

// Reads the system in the file `path` ("-": standard input) into `crs`, by
// the check above, its links taken by `rule`. A missing file leaves `crs`
// empty when `missingIsNone`, and is a failure otherwise. The text of a file
// that holds no system is shown in the message only for a file the user
// named (LinkRule::followAny). False after reporting.
bool readCrsFile(const char* path, LinkRule rule, bool missingIsNone, std::string& crs);

// Reads the system of the point file `pointFile` from its sidecar into `crs`,
// which stays empty without a sidecar (and for "-"): a name the program
// makes, so a link there is followed only within its folder's tree. False
// after reporting a sidecar that exists but does not pass the check.
bool readSidecar(const char* pointFile, std::string& crs);

// Removes the sidecar that an earlier result left beside the new point file
// `pointFile`, whose system is not known: a note when one was removed, a
// warning when one could not be.
void removeStaleSidecar(const char* pointFile);

}  // namespace orvidan::num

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
#include "output_file.h"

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

// The sidecar of a result point file, one part of the command's result: it
// is prepared with the point file and put in place after it, or, where the
// new points have no system, an earlier result's sidecar is removed then.
// Standard output and devices get no sidecar. A written sidecar gets the
// permission bits of its point file.
class SidecarTarget {
 public:
  // Writes the sidecar of `pointFile`, whose result is `points` (opened),
  // holding `crs` (empty: none). False after reporting.
  bool prepare(const char* pointFile, const std::string& crs, const OutputFile& points);

  // Renames the written sidecar into place, or removes an earlier one.
  // False after reporting a failed renaming.
  bool place();

  // After place(): a note that an earlier sidecar was removed, or a warning
  // that it could not be; nothing when there was none.
  void reportRemoval() const;

  // True when prepare() wrote a sidecar.
  bool written() const { return written_; }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  OutputFile output_;
  bool pointFileOfItsOwn_ = false;  // the point file is a file, not a stream
  bool written_ = false;
  bool removed_ = false;  // place() removed an earlier sidecar
  int removalError_ = 0;  // the errno when it could not
};

}  // namespace orvidan::num

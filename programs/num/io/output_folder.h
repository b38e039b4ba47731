// OutputFolder: the result of a command that a writer makes by name as
// several files (a shapefile is .shp, .shx, .dbf, .prj and .cpg; GDAL writes
// every GIS file by name). The files are written into a hidden, fresh folder
// beside the target (".onXXXXXX"), and place() renames them beside it, the
// target last: a failure before leaves the target and its companions as
// they were. The folder and whatever is in it go when the OutputFolder goes
// away unplaced, and, through signal_cleanup.h, on SIGINT, SIGTERM and
// SIGHUP.
//
// The target follows the rules of OutputFile: a symbolic link is written
// through to the file it names (the companions go beside that file); a file
// that is replaced keeps its permission bits and, where the user may set
// them, its owner and group, and new companions take the target's; a file
// the user may not write is refused. Only regular files, or new ones, are
// targets. The OutputFolder owns its names; single-threaded use.
#pragma once

#include <sys/stat.h>

#include <span>
#include <string>

namespace orvidan::num {

class OutputFolder {
 public:
  OutputFolder() = default;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  // Makes the folder for the target `path`. Returns false, with the errno
  // in errorNumber, when it cannot: EISDIR for a folder, EINVAL for another
  // file that is not a regular one, EACCES for a file the user may not write.
  bool create(const char* path, int& errorNumber);

  // The name inside the folder under which the target is to be written.
  const std::string& stagedTarget() const { return staged_; }

  // The file the result replaces or makes: the target, links followed.
  const std::string& target() const { return target_; }

  // Moves every file of the folder beside the target, the target last, and
  // removes the folder; then each of `stale`, the names of companions beside
  // target() that an older result may have left (such as "data/field.prj"),
  // is removed when the folder had no file of that name. SIGINT, SIGTERM and
  // SIGHUP wait until it returns. Returns false, with the errno, when a move
  // fails.
  bool place(std::span<const std::string> stale, int& errorNumber);

 private:
  std::string folder_;  // the staging folder; empty when there is none
  std::string target_;
  std::string targetFolder_;  // the target's folder, "/" included, or ""
  std::string targetName_;
  std::string staged_;
  bool replaces_ = false;    // the target existed
  struct stat replaced_ {};  // the target's status, when it existed
  int cleanupSlot_ = -1;     // the registration with signal_cleanup.h, or -1
};

}  // namespace orvidan::num

// StagingFolder: where a GIS file that consists of several files (a shapefile
// is .shp, .shx, .dbf, .prj and .cpg) is written before it replaces the
// target. The folder is a hidden, fresh folder beside the target, so moving
// the files into place is a rename within one file system; whatever is still
// in the folder when the StagingFolder goes away (after a failure) is removed
// with the folder.
#pragma once

#include <span>
#include <string>

namespace orvidan::num {

class StagingFolder {
 public:
  StagingFolder() = default;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder();

  // Creates the folder beside `target`. Returns false, with the errno in
  // errorNumber, when it cannot (EISDIR when the target is a folder, EINVAL
  // when it exists and is not a regular file).
  bool create(const std::string& target, int& errorNumber);

  // The name inside the folder under which the target is to be written.
  const std::string& stagedTarget() const { return staged_; }

  // Moves every file of the folder beside the target (the staged target last)
  // with the permissions a new plain file gets, and removes the folder.
  // `stale` lists extensions of the target's companions, such as ".prj",
  // that are removed beside the target when the folder has none of them.
  // Returns false, with the errno, when a move fails.
  bool moveIntoPlace(std::span<const char* const> stale, int& errorNumber);

 private:
  std::string folder_;  // the staging folder; empty when there is none
  std::string targetFolder_;
  std::string targetName_;
  std::string staged_;
};

}  // namespace orvidan::num

/*
 * Lets a target and its companion files be written in a temporary folder and then moved over the
 * old ones. create() must succeed first; the files are then written at the staged path, and
 * moveIntoPlace() renames them into the target's folder. Until that succeeds folder_ stays set, so
 * the destructor deletes whatever is still staged.
 */
#include "gis_staging.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace orvidan::num {
namespace {

// The process's file mode creation mask, which has to be set to be read.
mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// `extension` in the letter case of the target's own extension.
std::string inCaseOf(const std::string& target, const char* extension) {
  std::string result = extension;
  const std::size_t dot = target.rfind('.');
  // The first character after the last dot decides for the whole extension: for "A.SHP" ".prj"
  // becomes ".PRJ", for "a.shp" it stays.
  const bool upper = dot != std::string::npos && dot + 1 < target.size() &&
                     std::isupper(static_cast<unsigned char>(target[dot + 1])) != 0;
  if (upper) {
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return result;
}

// `name` without its extension.
std::string stemOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

StagingFolder::~StagingFolder() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

bool StagingFolder::create(const std::string& target, int& errorNumber) {
  errorNumber = 0;
  struct stat status {};
  // A target that does not exist yet passes; a folder or device is refused before anything is
  // created.
  if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    errorNumber = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  const std::size_t slash = target.rfind('/');
  targetFolder_ = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  targetName_ = slash == std::string::npos ? target : target.substr(slash + 1);
  // For "out/a.shp" the pattern is "out/.a.shp.tmpXXXXXX", whose X's mkdtemp replaces in place.
  // The folder lies beside the target because rename() cannot cross file systems.
  std::string pattern = targetFolder_ + "." + targetName_ + ".tmpXXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    errorNumber = errno;
    return false;
  }
  folder_ = pattern;
  staged_ = folder_ + "/" + targetName_;
  return true;
}

bool StagingFolder::moveIntoPlace(std::span<const char* const> stale, int& errorNumber) {
  errorNumber = 0;
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    names.push_back(entry.path().filename().string());
  }
  if (error) {
    errorNumber = error.value();
    return false;
  }
  // The staged target last, so that its companions are in place before it is.
  std::stable_partition(names.begin(), names.end(),
                        [this](const std::string& name) { return name != targetName_; });
  // The mode an ordinary new file would get: a umask of 022 gives 0644.
  const mode_t mode = 0666 & ~currentUmask();
  for (const std::string& name : names) {
    const std::string from = folder_ + "/" + name;
    ::chmod(from.c_str(), mode);
    // A failure here leaves the files already renamed in their new place.
    if (std::rename(from.c_str(), (targetFolder_ + name).c_str()) != 0) {
      errorNumber = errno;
      return false;
    }
  }
  const std::string stem = stemOf(targetName_);
  // Old companions go only after every rename has succeeded, and only those this write did not
  // produce anew.
  for (const char* extension : stale) {
    const std::string name = stem + inCaseOf(targetName_, extension);
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      ::unlink((targetFolder_ + name).c_str());
    }
  }
  ::rmdir(folder_.c_str());
  folder_.clear();
  return true;
}

}  // namespace orvidan::num

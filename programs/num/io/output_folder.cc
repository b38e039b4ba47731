#include "output_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "file_mode.h"
#include "heap_array.h"
#include "link_target.h"
#include "signal_cleanup.h"
#include "system_calls.h"

namespace orvidan::num {
namespace {

// Gives the staged file `path` the owner, group and mode of the file
// `replaced` it is about to replace, or the permission bits `mode` of a new
// one.
void takeOwnerAndMode(const std::string& path, const struct stat* replaced, mode_t mode) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.isOpen()) return;
  if (replaced != nullptr) {
    keepOwnerAndMode(file.get(), *replaced);
  } else {
    ::fchmod(file.get(), mode);
  }
}

}  // namespace

OutputFolder::~OutputFolder() {
  if (folder_.empty()) return;
  CleanupSignalsBlocked blocked;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  releaseCleanup(cleanupSlot_);
}

bool OutputFolder::create(const char* path, int& errorNumber) {
  errorNumber = 0;
  HeapArray<char> resolved;
  if (!resolveLinks(path, resolved, errorNumber)) return false;
  target_ = resolved.data();
  const std::string& target = target_;
  replaces_ = ::stat(target.c_str(), &replaced_) == 0;
  if (replaces_ && !S_ISREG(replaced_.st_mode)) {
    errorNumber = S_ISDIR(replaced_.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  // A file the user may not write is not replaced, as cp would not.
  if (replaces_ && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    errorNumber = errno;
    return false;
  }
  const std::size_t slash = target.rfind('/');
  targetFolder_ = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  targetName_ = slash == std::string::npos ? target : target.substr(slash + 1);
  // ".on" and six letters, as OutputFile's temporary files: short, so that a
  // target of any length the system takes has one.
  std::string pattern = targetFolder_ + ".onXXXXXX";
  CleanupSignalsBlocked blocked;
  if (::mkdtemp(pattern.data()) == nullptr) {
    errorNumber = errno;
    return false;
  }
  folder_ = pattern;
  cleanupSlot_ = registerTemporaryFolder(folder_.c_str());
  if (cleanupSlot_ < 0) {
    ::rmdir(folder_.c_str());
    folder_.clear();
    errorNumber = ENOMEM;
    return false;
  }
  staged_ = folder_ + "/" + targetName_;
  return true;
}

bool OutputFolder::place(std::span<const std::string> stale, int& errorNumber) {
  errorNumber = 0;
  // Either every file is moved or, on a signal, none: the signal waits.
  CleanupSignalsBlocked blocked;
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    names.push_back(entry.path().filename().string());
  }
  if (error) {
    errorNumber = error.value();
    return false;
  }
  // The target last, so that its companions are in place before it is.
  std::stable_partition(names.begin(), names.end(),
                        [this](const std::string& name) { return name != targetName_; });
  const mode_t mode = replaces_ ? replaced_.st_mode & 0777 : newFileMode();
  for (const std::string& name : names) {
    const std::string from = folder_ + "/" + name;
    const std::string to = targetFolder_ + name;
    struct stat existing {};
    const bool replacing = ::stat(to.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    takeOwnerAndMode(from, replacing ? &existing : replaces_ ? &replaced_ : nullptr, mode);
    if (std::rename(from.c_str(), to.c_str()) != 0) {
      errorNumber = errno;
      return false;
    }
  }
  for (const std::string& path : stale) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (std::find(names.begin(), names.end(), name) == names.end()) ::unlink(path.c_str());
  }
  ::rmdir(folder_.c_str());
  releaseCleanup(cleanupSlot_);
  cleanupSlot_ = -1;
  folder_.clear();
  return true;
}

}  // namespace orvidan::num

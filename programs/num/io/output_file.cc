#include "output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_mode.h"
#include "interrupted_calls.h"
#include "link_target.h"
#include "signal_cleanup.h"

namespace orvidan::num {
namespace {

constexpr std::int64_t kBufferBytes = 1 << 16;
// A named temporary file is ".on" and six letters in the target's folder:
// short, so that a target of any length the system takes has one.
constexpr char kTemporaryPrefix[] = ".on";
constexpr std::size_t kRandomLetters = 6;
constexpr int kNameAttempts = 100;

// Fills `letters` with kRandomLetters random letters and digits.
void fillRandomLetters(char* letters) {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char noise[kRandomLetters];
  if (::getrandom(noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t mixed = static_cast<std::uint64_t>(now.tv_nsec) ^
                          (static_cast<std::uint64_t>(::getpid()) << 32);
    for (unsigned char& byte : noise) {
      mixed = mixed * 6364136223846793005u + 1442695040888963407u;
      byte = static_cast<unsigned char>(mixed >> 56);
    }
  }
  for (std::size_t i = 0; i < kRandomLetters; ++i) {
    letters[i] = kAlphabet[noise[i] % (sizeof kAlphabet - 1)];
  }
}

// Calls `make(name)` with fresh random letters at the end of `name` until it
// succeeds or fails for another reason than an existing name. Returns its
// result, with errno set when it failed.
template <class Make>
int withUniqueName(char* name, std::size_t lettersAt, Make make) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    fillRandomLetters(name + lettersAt);
    const int result = make(name);
    if (result >= 0 || errno != EEXIST) return result;
  }
  return -1;
}

// True when the open of an O_TMPFILE failed because the file system or the
// system does not have such files, rather than for a reason of the folder.
bool unnamedFilesUnsupported(int errorNumber) {
  return errorNumber == EOPNOTSUPP || errorNumber == EISDIR || errorNumber == EINVAL;
}

// Gives the unnamed file `fd` the name `name`: directly where the process
// may (AT_EMPTY_PATH needs a capability), else through /proc.
int linkDescriptor(int fd, const char* name) {
  if (::linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return -1;
  char procName[40];
  std::snprintf(procName, sizeof procName, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, procName, AT_FDCWD, name, AT_SYMLINK_FOLLOW);
}

// Opens an unnamed scratch file for reading and writing in $TMPDIR, or /tmp,
// which goes when it is closed. Returns -1, with errno set, when it cannot.
int openScratchFile() {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  const int fd = systemCalls().open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || !unnamedFilesUnsupported(errno)) return fd;
  const std::size_t length = std::strlen(folder);
  HeapArray<char> name;
  if (!name.allocate(static_cast<std::int64_t>(length + 1 + sizeof kTemporaryPrefix + kRandomLetters))) {
    errno = ENOMEM;
    return -1;
  }
  std::memcpy(name.data(), folder, length);
  name[static_cast<std::int64_t>(length)] = '/';
  std::memcpy(name.data() + length + 1, kTemporaryPrefix, sizeof kTemporaryPrefix - 1);
  const std::size_t lettersAt = length + sizeof kTemporaryPrefix;
  name[static_cast<std::int64_t>(lettersAt + kRandomLetters)] = '\0';
  const int named = withUniqueName(name.data(), lettersAt, [](const char* candidate) {
    return systemCalls().open(candidate, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  });
  if (named >= 0) ::unlink(name.data());
  return named;
}

}  // namespace

OutputFile::~OutputFile() {
  if (way_ == Way::named && temporary_.size() > 0) {
    file_.close();
    ::unlink(temporary_.data());
  } else if (way_ == Way::rewrite && cleanupSlot_ >= 0) {
    copyWholeFile(original_.get(), file_.get(), buffer_.data(),
                  static_cast<std::size_t>(buffer_.size()));
  }
  releaseCleanup(cleanupSlot_);
}

bool OutputFile::open(const char* path, int& errorNumber) {
  errorNumber = 0;
  if (!buffer_.allocate(kBufferBytes)) {
    errorNumber = ENOMEM;
    return false;
  }
  if (std::strcmp(path, "-") == 0) {
    fd_ = STDOUT_FILENO;
    return true;
  }
  if (!resolveLinks(path, target_, errorNumber)) return false;
  const char* target = target_.data();
  // A device, pipe or socket is written in place: renaming a file over it
  // would replace it (think of /dev/null). A folder cannot be a result.
  struct stat status {};
  replaces_ = ::stat(target, &status) == 0;
  mode_ = replaces_ ? status.st_mode & 0777 : newFileMode();
  if (replaces_ && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) {
      errorNumber = EISDIR;
      return false;
    }
    file_ = FileDescriptor(systemCalls().open(target, O_WRONLY | O_TRUNC | O_CLOEXEC, 0));
    if (!file_.isOpen()) {
      errorNumber = errno;
      return false;
    }
    way_ = Way::inPlace;
    fd_ = file_.get();
    return true;
  }
  // A file the user may not write is not replaced, as cp would not.
  if (replaces_ && ::faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) {
    errorNumber = errno;
    return false;
  }
  if (!createTemporary(errorNumber)) {
    if (!replaces_ || errorNumber != EACCES) return false;
    return openForRewrite(errorNumber);
  }
  if (replaces_) keepOwnerAndMode(fd_, status);
  return true;
}

bool OutputFile::createTemporary(int& errorNumber) {
  const char* target = target_.data();
  const char* slash = std::strrchr(target, '/');
  folderLength_ = slash == nullptr ? 0 : static_cast<std::size_t>(slash - target) + 1;
  const std::size_t lettersAt = folderLength_ + sizeof kTemporaryPrefix - 1;
  if (!temporary_.allocate(static_cast<std::int64_t>(lettersAt + kRandomLetters) + 1)) {
    errorNumber = ENOMEM;
    return false;
  }
  // The folder itself, as "FOLDER/." or ".".
  char* name = temporary_.data();
  std::memcpy(name, target, folderLength_);
  name[folderLength_] = '.';
  name[folderLength_ + 1] = '\0';
  int fd = systemCalls().open(name, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    way_ = Way::unnamed;
  } else {
    if (!unnamedFilesUnsupported(errno)) {
      errorNumber = errno;
      temporary_.reset();
      return false;
    }
    std::memcpy(name + folderLength_, kTemporaryPrefix, sizeof kTemporaryPrefix - 1);
    name[lettersAt + kRandomLetters] = '\0';
    CleanupSignalsBlocked blocked;
    fd = withUniqueName(name, lettersAt, [](const char* candidate) {
      return systemCalls().open(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
    if (fd < 0) {
      errorNumber = errno;
      temporary_.reset();
      return false;
    }
    way_ = Way::named;
    cleanupSlot_ = registerTemporaryName(name);
    if (cleanupSlot_ < 0) {
      systemCalls().close(fd);
      ::unlink(name);
      temporary_.reset();
      errorNumber = ENOMEM;
      return false;
    }
  }
  file_ = FileDescriptor(fd);
  fd_ = fd;
  return true;
}

bool OutputFile::openForRewrite(int& errorNumber) {
  file_ = FileDescriptor(systemCalls().open(target_.data(), O_RDWR | O_CLOEXEC, 0));
  original_ = FileDescriptor(file_.isOpen() ? openScratchFile() : -1);
  if (!file_.isOpen() || !original_.isOpen() ||
      !copyWholeFile(file_.get(), original_.get(), buffer_.data(),
                     static_cast<std::size_t>(buffer_.size()))) {
    errorNumber = errno;
    file_.close();
    original_.close();
    return false;
  }
  CleanupSignalsBlocked blocked;
  cleanupSlot_ = registerRewrite(file_.get(), original_.get());
  if (cleanupSlot_ < 0 || ::ftruncate(file_.get(), 0) != 0) {
    errorNumber = cleanupSlot_ < 0 ? ENOMEM : errno;
    releaseCleanup(cleanupSlot_);
    cleanupSlot_ = -1;
    file_.close();
    original_.close();
    return false;
  }
  way_ = Way::rewrite;
  fd_ = file_.get();
  return true;
}

bool OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (writeError_ != 0) return false;
    if (buffered_ == buffer_.size() && !flush()) return false;
    const std::size_t room = static_cast<std::size_t>(buffer_.size() - buffered_);
    const std::size_t taken = bytes.size() < room ? bytes.size() : room;
    std::memcpy(buffer_.data() + buffered_, bytes.data(), taken);
    buffered_ += static_cast<std::int64_t>(taken);
    bytes.remove_prefix(taken);
  }
  return writeError_ == 0;
}

bool OutputFile::flush() {
  if (writeError_ != 0) return false;
  int errorNumber = 0;
  if (writeFully(fd_, buffer_.data(), buffered_, errorNumber) < buffered_) {
    writeError_ = errorNumber != 0 ? errorNumber : EIO;
    return false;
  }
  buffered_ = 0;
  return true;
}

bool OutputFile::isFile() const {
  return way_ == Way::unnamed || way_ == Way::named || way_ == Way::rewrite;
}

void OutputFile::setMode(mode_t mode) {
  mode_ = mode;
  modeChosen_ = true;
}

bool OutputFile::prepare(int& errorNumber) {
  errorNumber = 0;
  if (!flush()) {
    errorNumber = writeError_;
    return false;
  }
  if (modeChosen_ && (way_ == Way::unnamed || way_ == Way::named)) ::fchmod(fd_, mode_);
  switch (way_) {
    case Way::standardOutput:
    case Way::inPlace:
    case Way::rewrite:
      // Written where it goes; a rewrite's original is dropped only by
      // place(), a device's descriptor is closed there.
      break;
    case Way::unnamed:
      // The file is whole once a close of it succeeds (some file systems
      // report a failed write only then); a second descriptor keeps it for
      // the link.
      kept_ = FileDescriptor(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
      if (!kept_.isOpen() || file_.close() != 0) {
        errorNumber = errno;
        return false;
      }
      break;
    case Way::named:
      if (file_.close() != 0) {
        errorNumber = errno;
        return false;
      }
      break;
  }
  return true;
}

bool OutputFile::place(int& errorNumber) {
  errorNumber = 0;
  switch (way_) {
    case Way::standardOutput:
      return true;
    case Way::unnamed:
      return linkIntoPlace(errorNumber);
    case Way::rewrite: {
      if (modeChosen_) ::fchmod(file_.get(), mode_);
      CleanupSignalsBlocked blocked;
      releaseCleanup(cleanupSlot_);
      cleanupSlot_ = -1;
      original_.close();
      break;
    }
    case Way::inPlace:
    case Way::named:
      break;
  }
  if (way_ != Way::named) {
    if (file_.close() == 0) return true;
    errorNumber = errno;
    return false;
  }
  CleanupSignalsBlocked blocked;
  if (std::rename(temporary_.data(), target_.data()) != 0) {
    errorNumber = errno;
    return false;
  }
  releaseCleanup(cleanupSlot_);
  cleanupSlot_ = -1;
  temporary_.reset();
  return true;
}

bool OutputFile::linkIntoPlace(int& errorNumber) {
  // From here the file has a name: no signal may stop the program before it
  // is the target's.
  FileDescriptor kept = std::move(kept_);
  CleanupSignalsBlocked blocked;
  if (!replaces_) {
    if (linkDescriptor(kept.get(), target_.data()) == 0) return true;
    if (errno != EEXIST) {
      errorNumber = errno;
      return false;
    }
  }
  // An existing target is replaced in one step: the file is linked under a
  // hidden name beside it and renamed over it.
  char* name = temporary_.data();
  std::memcpy(name + folderLength_, kTemporaryPrefix, sizeof kTemporaryPrefix - 1);
  const std::size_t lettersAt = folderLength_ + sizeof kTemporaryPrefix - 1;
  name[lettersAt + kRandomLetters] = '\0';
  const int fd = kept.get();
  if (withUniqueName(name, lettersAt, [fd](const char* candidate) {
        return linkDescriptor(fd, candidate);
      }) != 0) {
    errorNumber = errno;
    return false;
  }
  if (std::rename(name, target_.data()) != 0) {
    errorNumber = errno;
    ::unlink(name);
    return false;
  }
  return true;
}

}  // namespace orvidan::num

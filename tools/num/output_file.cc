#include "output_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "interrupted_calls.h"

namespace orvidan::num {
namespace {

constexpr std::int64_t kBufferBytes = 1 << 16;
constexpr char kTemporarySuffix[] = ".tmpXXXXXX";

// Copies the text `text` of `length` characters and a terminator into `to`.
bool copyName(HeapArray<char>& to, const char* text, std::size_t length) {
  if (!to.allocate(static_cast<std::int64_t>(length) + 1)) return false;
  std::memcpy(to.data(), text, length);
  to[static_cast<std::int64_t>(length)] = '\0';
  return true;
}

// The process's file mode creation mask, which has to be set to be read.
mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

OutputFile::~OutputFile() {
  if (temporary_.size() > 0) {
    file_.close();
    ::unlink(temporary_.data());
  }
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
  // A device, pipe or socket is written in place: renaming a file over it
  // would replace it (think of /dev/null). A folder cannot be a result.
  struct stat status {};
  if (::stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) {
      errorNumber = EISDIR;
      return false;
    }
    file_ = FileDescriptor(systemCalls().open(path, O_WRONLY | O_TRUNC | O_CLOEXEC, 0));
    if (!file_.isOpen()) {
      errorNumber = errno;
      return false;
    }
    fd_ = file_.get();
    return true;
  }
  // The temporary file is ".NAME.tmpXXXXXX" beside the target, hidden from a
  // plain listing while it is being written.
  const std::size_t length = std::strlen(path);
  const char* slash = std::strrchr(path, '/');
  const std::size_t folder = slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
  const std::size_t suffix = sizeof kTemporarySuffix - 1;
  if (!copyName(target_, path, length) ||
      !temporary_.allocate(static_cast<std::int64_t>(length + suffix) + 2)) {
    temporary_.reset();
    errorNumber = ENOMEM;
    return false;
  }
  char* name = temporary_.data();
  std::memcpy(name, path, folder);
  name[folder] = '.';
  std::memcpy(name + folder + 1, path + folder, length - folder);
  std::memcpy(name + length + 1, kTemporarySuffix, suffix + 1);
  const int fd = ::mkostemp(name, O_CLOEXEC);
  if (fd < 0) {
    errorNumber = errno;
    temporary_.reset();
    return false;
  }
  file_ = FileDescriptor(fd);
  fd_ = fd;
  ::fchmod(fd, 0666 & ~currentUmask());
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

bool OutputFile::commit(int& errorNumber) {
  errorNumber = 0;
  if (!flush()) {
    errorNumber = writeError_;
    return false;
  }
  if (file_.close() != 0) {
    errorNumber = errno;
    return false;
  }
  if (temporary_.size() == 0) return true;
  if (std::rename(temporary_.data(), target_.data()) != 0) {
    errorNumber = errno;
    return false;
  }
  temporary_.reset();
  return true;
}

}  // namespace orvidan::num

#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "progress.h"

namespace orvidan::num {

InputStatus InputFile::open(const char* path, int& errorNumber) {
  const SystemCalls& sys = systemCalls();
  errorNumber = 0;
  const bool standardInput = std::strcmp(path, "-") == 0;
  if (standardInput) {
    fd_ = STDIN_FILENO;
  } else {
    file_ = FileDescriptor(sys.open(path, O_RDONLY | O_CLOEXEC, 0));
    if (!file_.isOpen()) {
      errorNumber = errno;
      return InputStatus::cannotOpen;
    }
    fd_ = file_.get();
  }
  struct stat status {};
  if (sys.fstat(fd_, &status) != 0) {
    stream_ = true;
    return InputStatus::ok;
  }
  if (S_ISDIR(status.st_mode)) return InputStatus::isDirectory;
  stream_ = !S_ISREG(status.st_mode);
  // A regular file of size 0 may be a special file that has bytes all the
  // same (as in /proc): it is read to its end.
  if (S_ISREG(status.st_mode) && status.st_size > 0) {
    const off_t at = standardInput ? sys.lseek(fd_, 0, SEEK_CUR) : 0;
    if (at >= 0 && at <= status.st_size) size_ = status.st_size - at;
  }
  return InputStatus::ok;
}

InputStatus InputFile::read(char* to, std::int64_t room, std::int64_t& got, int& errorNumber) {
  got = 0;
  if (size_ >= 0 && room > size_ - read_) room = size_ - read_;
  if (room == 0) return InputStatus::ok;
  for (;;) {
    const ssize_t result = systemCalls().read(fd_, to, static_cast<size_t>(room));
    if (result > 0) {
      got = result;
      read_ += result;
      commandProgress().updateBlock("cteni", read_, size_);
      return InputStatus::ok;
    }
    if (result == 0) return size_ >= 0 && read_ < size_ ? InputStatus::shrank : InputStatus::ok;
    if (errno != EINTR) {
      errorNumber = errno;
      return InputStatus::cannotRead;
    }
  }
}

void peekStart(const char* path, unsigned char* to, std::int64_t room, std::int64_t& got) {
  got = 0;
  if (std::strcmp(path, "-") == 0) {
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return;
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at < 0) return;
    const ssize_t result = ::pread(STDIN_FILENO, to, static_cast<size_t>(room), at);
    got = result > 0 ? result : 0;
    return;
  }
  // Only a regular file is opened: reading a named pipe would use its bytes up.
  struct stat status {};
  if (::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return;
  InputFile input;
  int errorNumber = 0;
  if (input.open(path, errorNumber) != InputStatus::ok) return;
  while (got < room) {
    std::int64_t part = 0;
    if (input.read(reinterpret_cast<char*>(to) + got, room - got, part, errorNumber) !=
            InputStatus::ok ||
        part == 0) {
      return;
    }
    got += part;
  }
}

}  // namespace orvidan::num

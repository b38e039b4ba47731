// The file system calls of the point file code and of the on-disk index,
// gathered in one table so that tests can replace single entries and inject
// failures (short reads, full disks, failing closes). Production code always
// goes through systemCalls(); the defaults are the plain POSIX calls.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace orvidan {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*fstat)(int fd, struct stat* status);
  off_t (*lseek)(int fd, off_t offset, int whence);
  ssize_t (*read)(int fd, void* buffer, size_t bytes);
  ssize_t (*pread)(int fd, void* buffer, size_t bytes, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, size_t bytes);
  int (*close)(int fd);
  int (*ftruncate)(int fd, off_t length);
  int (*flock)(int fd, int operation);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t bytes, off_t offset);
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
};

// The table in force for the whole process.
SystemCalls& systemCalls();

// The POSIX defaults, for tests that restore the table.
const SystemCalls& posixSystemCalls();

// Owns an open file descriptor and closes it, through the table, when it goes
// away. close() reports the result of the close to callers that care.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~FileDescriptor() { close(); }

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }

  // Closes the descriptor once; returns -1 when the close failed.
  int close();

 private:
  int fd_ = -1;
};

}  // namespace orvidan

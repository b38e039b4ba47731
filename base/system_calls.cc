/*
 * Keeps one process-wide table of file system calls that can be replaced, started from a constant
 * POSIX copy, and closes descriptors through it.
 */
#include "system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvidan {
namespace {

// POSIX open is variadic, so its address does not fit the table's three-parameter pointer.
int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

const SystemCalls kPosix = {openFile, ::fstat,     ::lseek, ::read,   ::pread,    ::write,
                            ::close,  ::ftruncate, ::flock, ::pwrite, ::fallocate};

}  // namespace

SystemCalls& systemCalls() {
  static SystemCalls table = kPosix;
  return table;
}

const SystemCalls& posixSystemCalls() { return kPosix; }

int FileDescriptor::close() {
  if (fd_ < 0) return 0;
  const int result = systemCalls().close(fd_);
  // Forgotten even after a failed close, so the destructor cannot close a reused number.
  fd_ = -1;
  return result < 0 ? -1 : 0;
}

}  // namespace orvidan

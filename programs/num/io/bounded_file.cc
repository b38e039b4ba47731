/*
 * Reads a file into a string after a chain of checks, each ending the work with a status of its
 * own: where a link leads, if the rule asks for that, then the opening, then the kind and size of
 * the open file. The size is tested by fstat before reading and again by readAll as the bytes
 * arrive, since a file can grow in between.
 */
#include "bounded_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "system_calls.h"

namespace orvidan::num {
namespace {

// realpath() with a null buffer returns memory from malloc, which has to go back through free()
// and not delete.
struct FreeDeleter {
  void operator()(char* p) const { ::free(p); }
};
using SystemString = std::unique_ptr<char, FreeDeleter>;

// The status of a failed lstat, open or realpath.
BoundedStatus openFailure(int& errorNumber) {
  // Must run directly after the failing call, while errno still holds its error.
  errorNumber = errno;
  if (errorNumber == ENOENT) return BoundedStatus::missing;
  return errorNumber == ENOMEM ? BoundedStatus::noMemory : BoundedStatus::cannotOpen;
}

// True when the link `path` leads, every link resolved, into the folder
// tree of the folder that holds `path`; `resolved` is then where it leads.
// False with `status` set otherwise.
bool leadsWithinFolder(const char* path, SystemString& resolved, BoundedStatus& status,
                       int& errorNumber) {
  resolved.reset(::realpath(path, nullptr));
  if (!resolved) {
    status = openFailure(errorNumber);
    return false;
  }
  const char* slash = std::strrchr(path, '/');
  // The folder part of the name: "a/b" gives "a", "/b" gives "/", and "b" alone gives ".".
  const std::string folder = slash == nullptr ? std::string(".")
                             : slash == path
                                 ? std::string("/")
                                 : std::string(path, static_cast<std::size_t>(slash - path));
  const SystemString realFolder(::realpath(folder.c_str(), nullptr));
  if (!realFolder) {
    status = openFailure(errorNumber);
    return false;
  }
  std::string prefix = realFolder.get();
  // The closing slash makes the comparison stop at a whole folder name: without it "/data/a" would
  // also match "/data/ab/x". The root already ends in one.
  if (prefix.back() != '/') prefix.push_back('/');
  if (std::strncmp(resolved.get(), prefix.c_str(), prefix.size()) == 0) return true;
  status = BoundedStatus::linkOutside;
  return false;
}

// Reads `fd` to its end into `bytes`, refusing more than `most` bytes.
BoundedStatus readAll(int fd, std::int64_t most, std::string& bytes, std::int64_t& size,
                      int& errorNumber) {
  char block[4096];
  for (;;) {
    const ssize_t got = systemCalls().read(fd, block, sizeof block);
    // A signal cut the call short before any byte came, so the read is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      errorNumber = errno;
      return BoundedStatus::cannotRead;
    }
    if (got == 0) return BoundedStatus::ok;
    // Tested before the append, so `bytes` never grows past `most`. `size` is then what has been
    // read so far: with `most` 5000 and two full blocks it is 8192.
    if (static_cast<std::int64_t>(bytes.size()) + got > most) {
      size = static_cast<std::int64_t>(bytes.size()) + got;
      bytes.clear();
      return BoundedStatus::tooLarge;
    }
    bytes.append(block, static_cast<std::size_t>(got));
  }
}

}  // namespace

BoundedStatus readBoundedFile(const char* path, LinkRule rule, std::int64_t most,
                              std::string& bytes, std::int64_t& size, int& errorNumber) {
  bytes.clear();
  size = 0;
  errorNumber = 0;
  const SystemCalls& sys = systemCalls();
  FileDescriptor file;
  int fd = STDIN_FILENO;
  if (std::strcmp(path, "-") != 0) {
    // `path` may point into this string after the link check, so it has to live until the file is
    // open.
    SystemString resolved;
    int noFollow = 0;
    struct stat link {};
    if (rule == LinkRule::withinOwnFolder) {
      if (::lstat(path, &link) != 0) return openFailure(errorNumber);
      if (S_ISLNK(link.st_mode)) {
        BoundedStatus status = BoundedStatus::ok;
        if (!leadsWithinFolder(path, resolved, status, errorNumber)) return status;
        // The name that the check passed, opened without following anything more.
        path = resolved.get();
        noFollow = O_NOFOLLOW;
      }
    }
    // With O_NONBLOCK the open of a pipe without a writer returns at once, and the S_ISREG test
    // below can then refuse it.
    file =
        FileDescriptor(sys.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noFollow, 0));
    if (!file.isOpen()) return openFailure(errorNumber);
    fd = file.get();
  }
  struct stat status {};
  if (sys.fstat(fd, &status) != 0) {
    errorNumber = errno;
    return BoundedStatus::cannotRead;
  }
  if (!S_ISREG(status.st_mode)) return BoundedStatus::notRegular;
  if (status.st_size > most) {
    size = status.st_size;
    return BoundedStatus::tooLarge;
  }
  // Both the reserve and the appends inside readAll can throw; what was read by then is dropped.
  try {
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    return readAll(fd, most, bytes, size, errorNumber);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return BoundedStatus::noMemory;
  }
}

}  // namespace orvidan::num

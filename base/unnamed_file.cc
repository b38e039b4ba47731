/*
 * Finds a disk-backed folder with room for an unlinked temporary file, then moves data to and from
 * it at explicit offsets. create() puts each candidate through open, memory check and reservation,
 * and only a file that passes all three becomes file_. writeAt() and readAt() loop over positional
 * calls, which leave the descriptor's shared file position alone.
 */
#include "unnamed_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "interrupted_calls.h"

namespace orvidan {
namespace {

// Whether the file's blocks live in memory rather than on a disk.
bool inMemory(int fd) {
  struct statfs system {};
  // When the file system cannot be queried, the file counts as on disk and its folder stays a
  // candidate.
  if (::fstatfs(fd, &system) != 0) return false;
  return system.f_type == TMPFS_MAGIC || system.f_type == RAMFS_MAGIC;
}

// Reserves `bytes` for the file: false when the file system has not the
// room; true also where it cannot reserve (the writes then find out).
bool reserve(int fd, std::int64_t bytes) {
  // fallocate rejects a length of zero with EINVAL, which would read as no room.
  if (bytes <= 0) return true;
  // Mode 0 also extends the file's size to `bytes`, so reserved but unwritten parts read as zeros.
  const int result = retryInterrupted(
      [&] { return systemCalls().fallocate(fd, 0, 0, static_cast<off_t>(bytes)); });
  return result == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
}

}  // namespace

std::vector<std::string> temporaryFolders(const std::string& beside) {
  std::vector<std::string> folders;
  const char* asked = std::getenv("TMPDIR");
  if (asked != nullptr && *asked != '\0') folders.emplace_back(asked);
  folders.emplace_back("/tmp");
  if (!beside.empty()) folders.push_back(beside);
  return folders;
}

std::string folderOf(const char* path) {
  const std::string name(path);
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  // "out/a.num" gives "out"; for "/a.num" the slash is at 0 and substr would give an empty name.
  return slash == 0 ? "/" : name.substr(0, slash);
}

bool UnnamedFile::create(std::span<const std::string> folders, std::int64_t bytes) {
  const SystemCalls& sys = systemCalls();
  for (const std::string& folder : folders) {
    FileDescriptor file(retryInterrupted(
        [&] { return sys.open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }));
    // The open test comes first, as the others need a valid descriptor. On continue, the rejected
    // file's destructor closes it, giving back its blocks.
    if (!file.isOpen() || inMemory(file.get()) || !reserve(file.get(), bytes)) continue;
    file_ = std::move(file);
    return true;
  }
  return false;
}

bool UnnamedFile::writeAt(const void* data, std::int64_t bytes, std::int64_t offset) const {
  const SystemCalls& sys = systemCalls();
  const auto* next = static_cast<const unsigned char*>(data);
  for (std::int64_t done = 0; done < bytes;) {
    const ssize_t took = retryInterrupted([&] {
      return sys.pwrite(file_.get(), next + done, static_cast<size_t>(bytes - done),
                        static_cast<off_t>(offset + done));
    });
    // Zero ends the loop too, since repeating a call that makes no progress might never finish.
    if (took <= 0) return false;
    done += took;
  }
  return true;
}

bool UnnamedFile::readAt(void* data, std::int64_t bytes, std::int64_t offset) const {
  const SystemCalls& sys = systemCalls();
  auto* next = static_cast<unsigned char*>(data);
  for (std::int64_t done = 0; done < bytes;) {
    const ssize_t got = retryInterrupted([&] {
      return sys.pread(file_.get(), next + done, static_cast<size_t>(bytes - done),
                       static_cast<off_t>(offset + done));
    });
    // Zero means end of file: the range reaches past the file's size.
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

}  // namespace orvidan

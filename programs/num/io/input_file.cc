/*
 * Reads an input in blocks and lets its first bytes be looked at beforehand. peekStart() can look
 * at a regular file without moving its position, but has to consume a stream's bytes, so it keeps
 * them with the descriptor in a process-wide list searched by path. open() looks in that list
 * first and takes the entry over, and read() hands out the held bytes before it asks the
 * descriptor for more. Both calls must therefore get the path in the same spelling.
 */
#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "progress.h"

namespace orvidan::num {
namespace {

// A stream whose first bytes were read to tell its format.
struct HeldStart {
  std::string path;
  FileDescriptor file;  // a named stream's descriptor; standard input's is not owned
  int fd = -1;
  std::string bytes;
};

std::vector<HeldStart>& heldStarts() {
  static std::vector<HeldStart> held;
  return held;
}

// Reads from `fd` until `room` bytes or the end, repeating interrupted
// reads. False on a failed read.
bool readUpTo(int fd, char* to, std::int64_t room, std::int64_t& got) {
  got = 0;
  // A pipe may give fewer bytes than asked for, so a single read could end the look at the format
  // too early.
  while (got < room) {
    const ssize_t result = systemCalls().read(fd, to + got, static_cast<size_t>(room - got));
    if (result == 0) return true;
    if (result < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += result;
  }
  return true;
}

}  // namespace

InputStatus InputFile::open(const char* path, int& errorNumber) {
  const SystemCalls& sys = systemCalls();
  errorNumber = 0;
  std::vector<HeldStart>& held = heldStarts();
  const auto start = std::find_if(held.begin(), held.end(),
                                  [path](const HeldStart& h) { return h.path == path; });
  if (start != held.end()) {
    // The descriptor is taken over, not opened again, as a new open could not bring back the bytes
    // already consumed. size_ stays -1, so reading goes on until the descriptor reports the end.
    file_ = std::move(start->file);
    fd_ = start->fd;
    held_ = std::move(start->bytes);
    held.erase(start);
    stream_ = true;
    return InputStatus::ok;
  }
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
    // Standard input may be a file already partly read: at position 300 of 1000 bytes, size_
    // becomes 700. A failed seek or a position past the end leaves it at -1.
    if (at >= 0 && at <= status.st_size) size_ = status.st_size - at;
  }
  return InputStatus::ok;
}

InputStatus InputFile::read(char* to, std::int64_t room, std::int64_t& got, int& errorNumber) {
  got = 0;
  // One call never mixes held and fresh bytes, so `got` can be below `room` with more to come: 512
  // held bytes and room for 65536 give 512.
  if (heldRead_ < held_.size()) {
    got = std::min<std::int64_t>(room, static_cast<std::int64_t>(held_.size() - heldRead_));
    std::memcpy(to, held_.data() + heldRead_, static_cast<std::size_t>(got));
    heldRead_ += static_cast<std::size_t>(got);
    read_ += got;
    if (heldRead_ == held_.size()) {
      std::string().swap(held_);
      heldRead_ = 0;
    }
    return InputStatus::ok;
  }
  // With size_ 1000 and read_ 900, a room of 4096 becomes 100; at 1000 it becomes 0, which ends
  // the input without another system call.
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

InputStart peekStart(const char* path, unsigned char* to, std::int64_t room) {
  InputStart start;
  char* const into = reinterpret_cast<char*>(to);
  // A repeated look at a stream is served from the held copy and gives no more than the first one
  // read, even for a larger `room`.
  for (const HeldStart& held : heldStarts()) {
    if (held.path != path) continue;
    start.stream = true;
    start.got = std::min<std::int64_t>(room, static_cast<std::int64_t>(held.bytes.size()));
    std::memcpy(into, held.bytes.data(), static_cast<std::size_t>(start.got));
    return start;
  }
  const bool standardInput = std::strcmp(path, "-") == 0;
  FileDescriptor file;
  if (!standardInput) {
    file = FileDescriptor(systemCalls().open(path, O_RDONLY | O_CLOEXEC, 0));
    if (!file.isOpen()) {
      start.readable = false;
      return start;
    }
  }
  const int fd = standardInput ? STDIN_FILENO : file.get();
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    start.readable = false;
    return start;
  }
  if (S_ISDIR(status.st_mode)) {
    start.directory = true;
    return start;
  }
  if (S_ISREG(status.st_mode)) {
    const off_t at = standardInput ? ::lseek(fd, 0, SEEK_CUR) : 0;
    if (at < 0) {
      start.readable = false;
      return start;
    }
    start.size = status.st_size - at;
    // pread leaves the descriptor's position alone, so standard input still starts at `at` for the
    // reader that follows.
    const ssize_t result = ::pread(fd, into, static_cast<size_t>(room), at);
    start.got = result > 0 ? result : 0;
    start.readable = result >= 0;
    return start;
  }
  // A stream: its first bytes are held for the reader.
  start.stream = true;
  HeldStart held;
  held.path = path;
  held.fd = fd;
  held.file = std::move(file);
  held.bytes.resize(static_cast<std::size_t>(room));
  std::int64_t got = 0;
  // After a failed read the bytes read before it are held all the same, and
  // the reader meets the failure again.
  start.readable = readUpTo(fd, held.bytes.data(), room, got);
  // The string's length is what read() takes as the number of held bytes: if 100 of 512 arrived,
  // the other 412 would be handed out as zeros.
  held.bytes.resize(static_cast<std::size_t>(got));
  std::memcpy(into, held.bytes.data(), static_cast<std::size_t>(got));
  start.got = got;
  heldStarts().push_back(std::move(held));
  return start;
}

}  // namespace orvidan::num

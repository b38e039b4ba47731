#include "whole_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system_calls.h"

namespace orvidan::num {
namespace {

constexpr std::int64_t kFirstPipeBlock = 65536;

// Moves the block to one of `capacity` bytes, keeping the first `size`.
bool grow(WholeInput& input, std::int64_t capacity) {
  HeapArray<char> larger;
  if (!larger.allocate(capacity)) return false;
  if (input.size > 0) {
    std::memcpy(larger.data(), input.block.data(), static_cast<std::size_t>(input.size));
  }
  input.block = std::move(larger);
  return true;
}

// Reads `fd` to its end into `input`, starting with room for `expected`
// bytes (0: unknown, as for a pipe) and doubling the block when it fills.
// A read interrupted by a signal is repeated.
InputStatus readAll(int fd, std::int64_t expected, WholeInput& input, int& errorNumber) {
  const SystemCalls& sys = systemCalls();
  // One byte more than a regular file's size, so that its end is seen by the
  // first read that returns nothing rather than by a second block.
  if (!grow(input, expected > 0 ? expected + 1 : kFirstPipeBlock)) return InputStatus::noMemory;
  for (;;) {
    if (input.size == input.block.size() && !grow(input, 2 * input.block.size())) {
      return InputStatus::noMemory;
    }
    const ssize_t got = sys.read(fd, input.block.data() + input.size,
                                 static_cast<size_t>(input.block.size() - input.size));
    if (got == 0) return InputStatus::ok;
    if (got < 0) {
      if (errno == EINTR) continue;
      errorNumber = errno;
      return InputStatus::cannotRead;
    }
    input.size += got;
  }
}

}  // namespace

InputStatus readWholeInput(const char* path, WholeInput& input, int& errorNumber) {
  const SystemCalls& sys = systemCalls();
  input = WholeInput();
  errorNumber = 0;
  const bool standardInput = std::strcmp(path, "-") == 0;
  FileDescriptor file;
  if (!standardInput) {
    file = FileDescriptor(sys.open(path, O_RDONLY | O_CLOEXEC, 0));
    if (!file.isOpen()) {
      errorNumber = errno;
      return InputStatus::cannotOpen;
    }
  }
  const int fd = standardInput ? STDIN_FILENO : file.get();
  struct stat status {};
  std::int64_t expected = 0;
  if (sys.fstat(fd, &status) == 0) {
    if (S_ISDIR(status.st_mode)) return InputStatus::isDirectory;
    if (S_ISREG(status.st_mode)) expected = status.st_size;
  }
  const InputStatus result = readAll(fd, expected, input, errorNumber);
  if (result != InputStatus::ok) input = WholeInput();
  return result;
}

}  // namespace orvidan::num

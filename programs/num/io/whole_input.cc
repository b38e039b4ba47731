#include "whole_input.h"

#include <cstring>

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

// Reads `file` to its end into `input`, starting with room for its size when
// known and doubling the block when it fills.
InputStatus readAll(InputFile& file, WholeInput& input, int& errorNumber) {
  // One byte more than a regular file's size, so that the read that finds
  // its end does not ask for a larger block.
  const std::int64_t expected = file.size();
  if (!grow(input, expected >= 0 ? expected + 1 : kFirstPipeBlock)) return InputStatus::noMemory;
  for (;;) {
    if (input.size == input.block.size() && !grow(input, 2 * input.block.size())) {
      return InputStatus::noMemory;
    }
    std::int64_t got = 0;
    const InputStatus status = file.read(input.block.data() + input.size,
                                         input.block.size() - input.size, got, errorNumber);
    if (status != InputStatus::ok) return status;
    if (got == 0) return InputStatus::ok;
    input.size += got;
  }
}

}  // namespace

InputStatus readWholeInput(const char* path, WholeInput& input, int& errorNumber) {
  input = WholeInput();
  errorNumber = 0;
  InputFile file;
  InputStatus result = file.open(path, errorNumber);
  if (result == InputStatus::ok) result = readAll(file, input, errorNumber);
  if (result != InputStatus::ok) {
    input = WholeInput();
    if (result == InputStatus::shrank) {
      input.expected = file.size();
      input.found = file.bytesRead();
    }
  }
  return result;
}

}  // namespace orvidan::num

// Reading a whole input, a named file or standard input ("-"), into one heap
// block that the caller owns. Regular files are read into a block of their
// size; pipes into a block that doubles as it fills.
#pragma once

#include <cstdint>
#include <string_view>

#include "heap_array.h"
#include "input_file.h"

namespace orvidan::num {

struct WholeInput {
  HeapArray<char> block;   // holds `size` bytes of input, maybe more room
  std::int64_t size = 0;
  // For an input that shrank while it was read: the size it had when opened
  // and the bytes that were there.
  std::int64_t expected = -1;
  std::int64_t found = 0;

  std::string_view bytes() const {
    return std::string_view(block.data(), static_cast<std::size_t>(size));
  }
};

// Reads everything `path` holds ("-": standard input, which stays open) into
// `input`, a regular file up to the size it had when opened (InputFile). On
// failure `errorNumber` holds the errno of the failing call (0 for noMemory,
// isDirectory and shrank), and `input` holds no bytes, only for shrank the
// sizes `expected` and `found`.
InputStatus readWholeInput(const char* path, WholeInput& input, int& errorNumber);

}  // namespace orvidan::num

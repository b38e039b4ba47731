// Reading a whole input, a named file or standard input ("-"), into one heap
// block that the caller owns. Regular files are read into a block of their
// size; pipes into a block that doubles as it fills.
#pragma once

#include <cstdint>
#include <string_view>

#include "heap_array.h"

namespace orvidan::num {

struct WholeInput {
  HeapArray<char> block;   // holds `size` bytes of input, maybe more room
  std::int64_t size = 0;

  std::string_view bytes() const {
    return std::string_view(block.data(), static_cast<std::size_t>(size));
  }
};

enum class InputStatus { ok, cannotOpen, isDirectory, cannotRead, noMemory };

// Reads everything `path` holds ("-": standard input, which stays open) into
// `input`. On failure `errorNumber` holds the errno of the failing call
// (0 for noMemory and isDirectory), and `input` holds no bytes.
InputStatus readWholeInput(const char* path, WholeInput& input, int& errorNumber);

}  // namespace orvidan::num

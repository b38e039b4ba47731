// WordBuffer: a growing buffer of 64-bit words that reports exhausted memory
// instead of throwing; a worker of the parallel sweep builds each chain's
// record in one before it logs it. One thread's.
#pragma once

#include <algorithm>
#include <cstdint>

#include "heap_array.h"

namespace orvidan {

class WordBuffer {
 public:
  void clear() { size_ = 0; }
  std::uint64_t* data() { return words_.data(); }
  std::int64_t size() const { return size_; }
  [[nodiscard]] bool reserve(std::int64_t more) {
    if (size_ + more <= words_.size()) return true;
    HeapArray<std::uint64_t> grown;
    if (!grown.allocate(std::max(2 * words_.size(), size_ + more + 256))) return false;
    std::copy(words_.data(), words_.data() + size_, grown.data());
    words_ = std::move(grown);
    return true;
  }
  // REQUIRES: room reserved.
  void push(std::uint64_t word) { words_[size_++] = word; }

 private:
  HeapArray<std::uint64_t> words_;
  std::int64_t size_ = 0;
};

}  // namespace orvidan

// HeapArray<T>: a fixed-size heap block that owns its elements and releases
// them when it goes away. Allocation failure is reported by a return value,
// never by an exception, so callers can print the program's own message.
// The block comes from std::aligned_alloc, 64-byte aligned, so release() can
// hand it to owners that free it with std::free.
// T must be trivially copyable: the block is raw storage, never constructed.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>

namespace orvidan {

template <class T>
class HeapArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  HeapArray() = default;
  HeapArray(const HeapArray&) = delete;
  HeapArray& operator=(const HeapArray&) = delete;
  HeapArray(HeapArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  HeapArray& operator=(HeapArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~HeapArray() { std::free(data_); }

  // Replaces the block by an uninitialised one of `count` elements. Returns
  // false, leaving the array empty, when the memory cannot be had. A count of
  // zero always succeeds.
  [[nodiscard]] bool allocate(std::int64_t count) {
    reset();
    if (count <= 0) return true;
    if (static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / sizeof(T))
      return false;
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(T);
    if (bytes > std::numeric_limits<std::size_t>::max() - kAlignment) return false;
    data_ = static_cast<T*>(std::aligned_alloc(kAlignment, (bytes + kAlignment - 1) & ~(kAlignment - 1)));
    if (data_ == nullptr) return false;
    size_ = count;
    adviseHugePages(bytes);
    return true;
  }

  // Gives up the block without releasing it: the caller frees it with
  // std::free. The array is then empty.
  [[nodiscard]] T* release() {
    size_ = 0;
    return std::exchange(data_, nullptr);
  }

  // Takes over `data`, a block that std::free releases (as release() gives
  // them), aligned for T and holding at least `count` elements.
  void adopt(T* data, std::int64_t count) {
    reset();
    data_ = data;
    size_ = count;
  }

  void reset() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::int64_t size() const { return size_; }
  T& operator[](std::int64_t i) { return data_[i]; }
  const T& operator[](std::int64_t i) const { return data_[i]; }

 private:
  // Large blocks are backed by 2 MiB pages where the system allows it: a
  // field of ten million points then takes some hundreds of page faults
  // instead of a hundred thousand.
  void adviseHugePages(std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    if (bytes < 2 * kHugePage) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data_) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data_) + bytes) & ~(kHugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }

  // Blocks start on a cache line. The kernel copies a read into such a
  // buffer far faster than into one at malloc's usual page + 16.
  static constexpr std::size_t kAlignment = 64;

  T* data_ = nullptr;
  std::int64_t size_ = 0;
};

}  // namespace orvidan

// IndexArray<T>: one array of the indexed tracer, either a heap block of its
// own (HeapArray) or a view of elements that something else owns: a region of
// the on-disk index's mapping. The tracer reads both alike; only a heap array
// may be written.
//
// Ownership: a view neither owns nor frees what it shows, which must outlive
// it (the tracer keeps the mapping beside its arrays).
#pragma once

#include <cstdint>
#include <utility>

#include "heap_array.h"

namespace orvidan {

template <class T>
class IndexArray {
 public:
  IndexArray() = default;
  IndexArray(const IndexArray&) = delete;
  IndexArray& operator=(const IndexArray&) = delete;
  IndexArray(IndexArray&& other) noexcept
      : heap_(std::move(other.heap_)),
        data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)) {}
  IndexArray& operator=(IndexArray&& other) noexcept {
    heap_ = std::move(other.heap_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }

  // A heap block of `count` uninitialised elements, as HeapArray::allocate.
  [[nodiscard]] bool allocate(std::int64_t count) {
    reset();
    if (!heap_.allocate(count)) return false;
    data_ = heap_.data();
    size_ = count;
    return true;
  }

  // Shows the `count` elements at `data`, owned elsewhere.
  void view(const T* data, std::int64_t count) {
    reset();
    data_ = const_cast<T*>(data);
    size_ = count;
  }

  void reset() {
    heap_.reset();
    data_ = nullptr;
    size_ = 0;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::int64_t size() const { return size_; }
  T& operator[](std::int64_t i) { return data_[i]; }
  const T& operator[](std::int64_t i) const { return data_[i]; }

 private:
  HeapArray<T> heap_;
  T* data_ = nullptr;
  std::int64_t size_ = 0;
};

}  // namespace orvidan

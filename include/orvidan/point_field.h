// orvidan::PointField: the coordinates of a field, owned. Two heap blocks of
// `size()` doubles, X and Y, index i being the i-th point. A PointField is
// moved, never copied; trace() can take one by move and then reuses its
// memory for its index instead of holding a second copy of the field.
//
// Thread safety: a PointField is a plain value; distinct fields may be used
// from distinct threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "orvidan/status.h"

namespace orvidan {

class PointField {
 public:
  PointField() = default;
  // A moved-from field is empty.
  PointField(PointField&& other) noexcept
      : xs_(std::move(other.xs_)),
        ys_(std::move(other.ys_)),
        count_(std::exchange(other.count_, 0)) {}
  PointField& operator=(PointField&& other) noexcept {
    xs_ = std::move(other.xs_);
    ys_ = std::move(other.ys_);
    count_ = std::exchange(other.count_, 0);
    return *this;
  }

  // Replaces the field by one of `count` points whose coordinates are not
  // initialised. Returns Status::noMemory, leaving the field empty, when the
  // memory cannot be had, or when a field of more than a couple of million
  // points would not fit in what the process may still use (see
  // TraceOptions::index); a count of zero (or less) gives an empty field.
  // Never throws.
  Status allocate(std::int64_t count);

  // Releases both blocks; the field is then empty.
  void reset();

  std::int64_t size() const { return count_; }
  std::span<double> xs() { return {xs_.get(), static_cast<std::size_t>(count_)}; }
  std::span<double> ys() { return {ys_.get(), static_cast<std::size_t>(count_)}; }
  std::span<const double> xs() const { return {xs_.get(), static_cast<std::size_t>(count_)}; }
  std::span<const double> ys() const { return {ys_.get(), static_cast<std::size_t>(count_)}; }

 private:
  struct Release {
    void operator()(double* block) const noexcept;
  };
  std::unique_ptr<double[], Release> xs_;
  std::unique_ptr<double[], Release> ys_;
  std::int64_t count_ = 0;
};

}  // namespace orvidan

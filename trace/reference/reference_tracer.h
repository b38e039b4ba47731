// ReferenceTracer: the straightforward sweep, one full pass over the field for
// every gather and every extent search. Its cost grows with the square of the
// number of points; it is kept as the oracle that every faster tracer must
// match record for record, and as the baseline of the benchmarks.
//
// It reads the coordinates where the caller keeps them: they must stay alive
// and unchanged while the tracer is used. Its flags, 4 bytes a point, are its
// own. It lives in orvidan_reference, which the tests, fuzz targets and
// benchmarks link; the installed library leaves it out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "ellipse_gather.h"
#include "extent.h"
#include "heap_array.h"
#include "orvidan/status.h"
#include "sweep.h"

namespace orvidan {

class ReferenceTracer {
 public:
  // Takes the field xs[i], ys[i] and the settings; every point starts active.
  // Returns Status::noMemory when the flags cannot be had.
  // REQUIRES: xs and ys have the same length.
  Status build(std::span<const double> xs, std::span<const double> ys, double rd, double cyd) {
    xs_ = xs.data();
    ys_ = ys.data();
    count_ = static_cast<std::int64_t>(xs.size());
    rd_ = rd;
    cyd_ = cyd;
    if (!active_.allocate(count_)) return Status::noMemory;
    std::fill(active_.data(), active_.data() + count_, 1);
    return Status::ok;
  }

  // REQUIRES: build() succeeded.
  bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex) {
    return orvidan::findExtent(minIndex, maxIndex, xs_, active_.data(), count_);
  }

  double x(std::int64_t index) const { return xs_[index]; }
  double y(std::int64_t index) const { return ys_[index]; }
  double rd() const { return rd_; }
  std::span<const std::int32_t> flags() const {
    return {active_.data(), static_cast<std::size_t>(count_)};
  }

  std::int64_t retireUngatherable() {
    std::int64_t retired = 0;
    for (std::int64_t i = 0; i < count_; ++i) {
      if (active_[i] != 0 && !(std::isfinite(xs_[i]) && std::isfinite(ys_[i]))) {
        active_[i] = 0;
        ++retired;
      }
    }
    return retired;
  }

  std::int64_t gather(double posX, double posY, double& centroidX, double& centroidY) {
    return gatherEllipseCounted(rd_, cyd_, posX, posY, centroidX, centroidY, xs_, ys_,
                                active_.data(), count_);
  }

 private:
  const double* xs_ = nullptr;
  const double* ys_ = nullptr;
  std::int64_t count_ = 0;
  double rd_ = 0.0;
  double cyd_ = 0.0;
  HeapArray<std::int32_t> active_;
};

static_assert(Tracer<ReferenceTracer>);

}  // namespace orvidan

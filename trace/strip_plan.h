// StripPlan: where the parallel sweep's horizontal strips lie, and the bands
// of Y that each strip's chains may touch (strip_sweep.h gives the rules).
//
// Strip s holds the Y of [bound(s), bound(s + 1)), the last one its upper
// bound too. With H(t) the height of strip t, a strip's band reaches 3/8 of
// each neighbour's height into it, its wide band the whole neighbour and
// 3/8 of the next one. So within every strip t the bands coming from its two
// sides stay a quarter of H(t) apart: the bands of strips two apart are
// disjoint, as are the wide bands of strips four apart and a band and a wide
// band three apart; and a strip's own points lie only in the bands of the
// strips one away and the wide bands of those two away. The strips may
// differ in height: cut by the points they hold, each takes about as many.
//
// The field's Y range is divided into kCells cells of equal height, which
// both count the points for a cut by count and find a Y's strip quickly.
//
// Made by the sweep's calling thread before the workers start (cellOf() may
// be called by the team meanwhile); read-only afterwards, by any thread.
#pragma once

#include <algorithm>
#include <cstdint>

#include "heap_array.h"
#include "indexed_tracer.h"

namespace orvidan {

class StripPlan {
 public:
  static constexpr std::int64_t kCells = 4096;

  // The range [low, high] of the field's Y, before either cut. False when
  // memory runs out.
  [[nodiscard]] bool setRange(double low, double high);
  // The cell of y in [low, high]: monotone in y. REQUIRES: y is not NaN.
  std::int64_t cellOf(double y) const {
    const double at = (y - low_) * cellScale_;
    return at < static_cast<double>(kCells - 1) ? static_cast<std::int64_t>(std::max(at, 0.0))
                                                : kCells - 1;
  }

  // Cuts the range into `strips` strips of equal height. False when memory
  // runs out or the strips would be too thin for their bands (see
  // thickEnough()).
  [[nodiscard]] bool cutEvenly(std::int64_t strips);
  // Cuts the range at cells' bounds into at most `most` strips at least
  // `least` tall, each holding about as many points, `points[c]` being the
  // points of cell c. False as above.
  [[nodiscard]] bool cutByCount(const std::int64_t* points, double least, std::int64_t most);

  std::int64_t count() const { return count_; }
  // The lower bound of strip s, or for s = count() the upper bound of the
  // last.
  double bound(std::int64_t s) const { return bounds_[s]; }
  // The strip that holds y. REQUIRES: y is not NaN.
  std::int64_t stripOf(double y) const {
    // The cell names a strip near y, mostly y's own; the bounds, compared
    // exactly, make it y's own.
    std::int64_t s = cells_[cellOf(y)];
    while (s > 0 && bounds_[s] > y) --s;
    while (s + 1 < count_ && bounds_[s + 1] <= y) ++s;
    return s;
  }
  // The band of strip s, and its wide band, each with room for `room`
  // places a gather.
  GatherBand band(std::int64_t s, std::int64_t room) const;
  GatherBand wideBand(std::int64_t s, std::int64_t room) const;

 private:
  double height(std::int64_t s) const { return bounds_[s + 1] - bounds_[s]; }
  // The lower bound of cell c.
  double cellBound(std::int64_t c) const {
    return low_ + static_cast<double>(c) * ((high_ - low_) / static_cast<double>(kCells));
  }
  // The cells' strips and the strips' check; false as cutEvenly().
  bool finish();
  // Every strip's height, and so the quarter of it between the bands in it,
  // dwarfs the rounding of Y near the field's largest magnitude (or near 0
  // the spacing of subnormals): else bands meant to be apart could meet.
  bool thickEnough() const;

  double low_ = 0.0;
  double high_ = 0.0;
  double cellScale_ = 0.0;    // cells a unit of Y
  HeapArray<double> bounds_;  // count_ + 1: the lower bound of each strip, then the upper
  std::int64_t count_ = 0;
  HeapArray<std::uint32_t> cells_;  // kCells: the strip of each cell's lower bound
};

}  // namespace orvidan

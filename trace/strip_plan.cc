#include "strip_plan.h"

#include <cmath>
#include <limits>

namespace orvidan {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Strips are at least this many times the spacing of doubles near the
// field's largest Y.
constexpr double kLeastUnits = 0x1p20;

}  // namespace

bool StripPlan::setRange(double low, double high) {
  low_ = low;
  high_ = high;
  cellScale_ = high > low ? static_cast<double>(kCells) / (high - low) : 0.0;
  return cells_.allocate(kCells);
}

bool StripPlan::cutEvenly(std::int64_t strips) {
  if (!bounds_.allocate(strips + 1)) return false;
  count_ = strips;
  const double height = (high_ - low_) / static_cast<double>(strips);
  for (std::int64_t s = 0; s < strips; ++s) bounds_[s] = low_ + static_cast<double>(s) * height;
  bounds_[strips] = high_;
  return finish();
}

bool StripPlan::cutByCount(const std::int64_t* points, double least, std::int64_t most) {
  const double fit = std::floor((high_ - low_) / least);
  std::int64_t strips = fit >= static_cast<double>(most) ? most
                        : fit >= 1.0                     ? static_cast<std::int64_t>(fit)
                                                         : 1;
  if (!bounds_.allocate(strips + 1)) return false;
  std::int64_t total = 0;
  for (std::int64_t c = 0; c < kCells; ++c) total += points[c];
  // Each bound leaves the strips after it an equal share of the points not
  // yet below it, as far as the strip below it may be `least` tall and the
  // strips above it too; where both cannot be, one strip fewer.
  for (bool cut = false; !cut;) {
    cut = true;
    bounds_[0] = low_;
    std::int64_t cell = 0;   // the first cell at or above the last bound
    std::int64_t below = 0;  // the points of the cells below it
    for (std::int64_t s = 1; s < strips && cut; ++s) {
      const std::int64_t share = (total - below) / (strips - s + 1);
      const double earliest = bounds_[s - 1] + least;
      const double latest = high_ - static_cast<double>(strips - s) * least;
      std::int64_t taken = 0;
      while (cell < kCells && (taken < share || cellBound(cell) < earliest)) {
        taken += points[cell++];
      }
      while (cell > 0 && cellBound(cell) > latest) taken -= points[--cell];
      below += taken;
      bounds_[s] = cellBound(cell);
      if (!(bounds_[s] >= earliest && bounds_[s] <= latest)) {
        --strips;
        cut = false;
      }
    }
  }
  bounds_[strips] = high_;
  count_ = strips;
  return finish();
}

bool StripPlan::finish() {
  if (!thickEnough()) return false;
  std::int64_t s = 0;
  for (std::int64_t c = 0; c < kCells; ++c) {
    while (s + 1 < count_ && bounds_[s + 1] <= cellBound(c)) ++s;
    cells_[c] = static_cast<std::uint32_t>(s);
  }
  return true;
}

bool StripPlan::thickEnough() const {
  const double largest = std::max(std::fabs(low_), std::fabs(high_));
  const double unit = std::max(std::nextafter(largest, kInfinity) - largest,
                               std::numeric_limits<double>::denorm_min());
  for (std::int64_t s = 0; s < count_; ++s) {
    if (count_ > 1 && !(height(s) >= kLeastUnits * unit)) return false;
  }
  return true;
}

GatherBand StripPlan::band(std::int64_t s, std::int64_t room) const {
  return {s == 0 ? -kInfinity : bounds_[s] - 0.375 * height(s - 1),
          s + 1 == count_ ? kInfinity : bounds_[s + 1] + 0.375 * height(s + 1), room};
}

GatherBand StripPlan::wideBand(std::int64_t s, std::int64_t room) const {
  return {s <= 1 ? -kInfinity : bounds_[s - 1] - 0.375 * height(s - 2),
          s + 2 >= count_ ? kInfinity : bounds_[s + 2] + 0.375 * height(s + 2), room};
}

}  // namespace orvidan

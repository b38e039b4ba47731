#include "nearest_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvidan::num {
namespace {

constexpr double kMostCellsPerAxis = 0x1p30;
// Cell indices are computed with a relative rounding far below this share of
// a cell; a search trusts its rings only this much less than a whole side.
constexpr long double kRingMargin = 1e-6L;

bool finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

std::uint64_t mix(std::uint64_t key) {
  key ^= key >> 31;
  key *= 0x9e3779b97f4a7c15ULL;
  key ^= key >> 29;
  return key;
}

// The squared distance in double-extended, where no finite difference
// overflows.
long double squaredDistance(double ax, double ay, double bx, double by) {
  const long double dx = static_cast<long double>(ax) - bx;
  const long double dy = static_cast<long double>(ay) - by;
  return dx * dx + dy * dy;
}

}  // namespace

bool NearestGrid::measure(const PointList& points, double yScale) {
  count_ = 0;
  bool any = false;
  for (const PlanarPoint& point : points) {
    const double y = point.y * yScale;
    if (!finite(point.x, y)) continue;
    if (!any) {
      lowX_ = highX_ = point.x;
      lowY_ = highY_ = y;
      any = true;
    }
    lowX_ = std::min(lowX_, point.x);
    highX_ = std::max(highX_, point.x);
    lowY_ = std::min(lowY_, y);
    highY_ = std::max(highY_, y);
    ++count_;
  }
  return count_ < std::numeric_limits<std::uint32_t>::max();
}

std::int64_t NearestGrid::columnOf(double x) const {
  const double at = std::floor((x / 2 - lowX_ / 2) / (side_ / 2));
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(at), 0, columns_ - 1);
}

std::int64_t NearestGrid::rowOf(double y) const {
  const double at = std::floor((y / 2 - lowY_ / 2) / (side_ / 2));
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(at), 0, rows_ - 1);
}

std::int64_t NearestGrid::slotOf(std::uint64_t key) const {
  std::uint64_t slot = mix(key) & slotMask_;
  while (slotKeys_[static_cast<std::int64_t>(slot)] != key &&
         slotKeys_[static_cast<std::int64_t>(slot)] != kEmpty) {
    slot = (slot + 1) & slotMask_;
  }
  return static_cast<std::int64_t>(slot);
}

std::int64_t NearestGrid::find(std::int64_t column, std::int64_t row) const {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return -1;
  if (dense_) return column * rows_ + row;
  const std::uint64_t key = static_cast<std::uint64_t>(column) << 32 | static_cast<std::uint64_t>(row);
  const std::int64_t slot = slotOf(key);
  return slotKeys_[slot] == kEmpty ? -1 : static_cast<std::int64_t>(slotCells_[slot]);
}

// Gives every finite point its cell, counting the points of each cell in
// cellStart_.
bool NearestGrid::assignCells(const PointList& points, double yScale, double side) {
  const double spanX = highX_ / 2 - lowX_ / 2;  // halves: never overflows
  const double spanY = highY_ / 2 - lowY_ / 2;
  side_ = std::max({side, spanX / kMostCellsPerAxis * 2, spanY / kMostCellsPerAxis * 2,
                    std::numeric_limits<double>::min()});
  if (!std::isfinite(side_)) side_ = std::numeric_limits<double>::max();
  columns_ = static_cast<std::int64_t>(std::floor(spanX / (side_ / 2))) + 1;
  rows_ = static_cast<std::int64_t>(std::floor(spanY / (side_ / 2))) + 1;
  if (cellOf_.size() < count_ && !cellOf_.allocate(count_)) return false;
  // A grid about as large as the field's points is kept whole, with no hash:
  // its cells lie column after column, so neighbours are near in memory.
  dense_ = columns_ * rows_ <= 2 * count_ + 16;
  if (dense_) {
    cells_ = columns_ * rows_;
    if (cellStart_.size() < cells_ + 1 && !cellStart_.allocate(cells_ + 1)) return false;
    std::fill(cellStart_.data(), cellStart_.data() + cells_, 0);
    std::int64_t i = 0;
    for (const PlanarPoint& point : points) {
      const double y = point.y * yScale;
      if (!finite(point.x, y)) continue;
      const auto cell = static_cast<std::uint32_t>(columnOf(point.x) * rows_ + rowOf(y));
      cellOf_[i++] = cell;
      ++cellStart_[cell];
    }
    return true;
  }
  std::int64_t slots = 16;
  while (slots < count_ + count_ / 2) slots *= 2;
  if (slotKeys_.size() != slots) {
    if (!slotKeys_.allocate(slots) || !slotCells_.allocate(slots)) return false;
  }
  slotMask_ = static_cast<std::uint64_t>(slots - 1);
  std::fill(slotKeys_.data(), slotKeys_.data() + slots, kEmpty);
  if (cellStart_.size() < count_ + 1 && !cellStart_.allocate(count_ + 1)) return false;
  cells_ = 0;
  std::int64_t i = 0;
  for (const PlanarPoint& point : points) {
    const double y = point.y * yScale;
    if (!finite(point.x, y)) continue;
    const std::uint64_t key = static_cast<std::uint64_t>(columnOf(point.x)) << 32 |
                              static_cast<std::uint64_t>(rowOf(y));
    const std::int64_t slot = slotOf(key);
    if (slotKeys_[slot] == kEmpty) {
      slotKeys_[slot] = key;
      slotCells_[slot] = static_cast<std::uint32_t>(cells_);
      cellStart_[cells_++] = 0;
    }
    const std::uint32_t cell = slotCells_[slot];
    cellOf_[i++] = cell;
    ++cellStart_[cell];
  }
  return true;
}

double NearestGrid::pointWeightedOccupancy() const {
  long double sum = 0;
  for (std::int64_t c = 0; c < cells_; ++c) {
    sum += static_cast<long double>(cellStart_[c]) * cellStart_[c];
  }
  return count_ > 0 ? static_cast<double>(sum / count_) : 0.0;
}

// Turns the counts into starts and copies the points into cell order.
bool NearestGrid::placePoints(const PointList& points, double yScale) {
  if (!xs_.allocate(count_) || !ys_.allocate(count_)) return false;
  std::uint32_t start = 0;
  for (std::int64_t c = 0; c < cells_; ++c) {
    const std::uint32_t held = cellStart_[c];
    cellStart_[c] = start;
    start += held;
  }
  cellStart_[cells_] = start;
  std::int64_t i = 0;
  for (const PlanarPoint& point : points) {
    const double y = point.y * yScale;
    if (!finite(point.x, y)) continue;
    const std::uint32_t at = cellStart_[cellOf_[i++]]++;
    xs_[at] = point.x;
    ys_[at] = y;
  }
  // Each start has moved to the next cell's; shift them back.
  for (std::int64_t c = cells_; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
  cellStart_[0] = 0;
  cellOf_.reset();
  return true;
}

bool NearestGrid::buildWithSide(const PointList& points, double yScale, double side) {
  return measure(points, yScale) && assignCells(points, yScale, side) &&
         placePoints(points, yScale);
}

bool NearestGrid::buildTuned(const PointList& points, double yScale, double occupancy) {
  if (!measure(points, yScale)) return false;
  const double spanX = highX_ / 2 - lowX_ / 2;
  const double spanY = highY_ / 2 - lowY_ / 2;
  const double n = static_cast<double>(std::max<std::int64_t>(count_, 1));
  // A uniform field of n points in the box gives each point's cell about
  // 1 + n side^2 / area points.
  const double share = std::max(occupancy - 1.0, 1.0) / n;
  // A box much longer than wide holds its points along a strip: there the
  // side follows the longer span alone.
  const double side = std::max(2 * std::sqrt(spanX * share) * std::sqrt(spanY),
                               2 * std::max(spanX, spanY) * share);
  if (!assignCells(points, yScale, side)) return false;
  double full = pointWeightedOccupancy();
  for (int round = 0; round < 8 && full > 1.5 * occupancy; ++round) {
    const double previousSide = side_;
    const double previousFull = full;
    if (!assignCells(points, yScale, side_ * std::max(0.25, std::sqrt(occupancy / full)))) {
      return false;
    }
    full = pointWeightedOccupancy();
    if (full > 0.9 * previousFull) {
      // Duplicates, not the side, fill the cells: smaller cells only cost.
      if (side_ != previousSide && !assignCells(points, yScale, previousSide)) return false;
      break;
    }
  }
  return placePoints(points, yScale);
}

template <class Visit>
void NearestGrid::visitRing(std::int64_t column, std::int64_t row, std::int64_t ring,
                            Visit&& visit) const {
  auto visitCell = [&](std::int64_t c, std::int64_t r) {
    const std::int64_t cell = find(c, r);
    if (cell < 0) return true;
    for (std::uint32_t i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
      if (!visit(xs_[i], ys_[i])) return false;
    }
    return true;
  };
  if (ring == 0) {
    visitCell(column, row);
    return;
  }
  // Only the part of the ring that meets the grid.
  const std::int64_t left = std::max<std::int64_t>(column - ring, 0);
  const std::int64_t right = std::min(column + ring, columns_ - 1);
  const std::int64_t bottom = std::max<std::int64_t>(row - ring + 1, 0);
  const std::int64_t top = std::min(row + ring - 1, rows_ - 1);
  for (std::int64_t c = left; c <= right; ++c) {
    if (!visitCell(c, row - ring) || !visitCell(c, row + ring)) return;
  }
  if (column - ring >= 0) {
    for (std::int64_t r = bottom; r <= top; ++r) {
      if (!visitCell(column - ring, r)) return;
    }
  }
  if (column + ring < columns_) {
    for (std::int64_t r = bottom; r <= top; ++r) {
      if (!visitCell(column + ring, r)) return;
    }
  }
}

bool NearestGrid::nearestOther(double x, double y, int rings, double& distance) const {
  const std::int64_t column = columnOf(x);
  const std::int64_t row = rowOf(y);
  const std::int64_t reach = std::max(columns_, rows_);
  long double best = std::numeric_limits<long double>::infinity();
  bool selfSeen = false;
  for (std::int64_t ring = 0; ring <= rings; ++ring) {
    visitRing(column, row, ring, [&](double px, double py) {
      if (px == x && py == y && !selfSeen) {
        selfSeen = true;
        return true;
      }
      best = std::min(best, squaredDistance(x, y, px, py));
      return best > 0;
    });
    const long double trusted = (ring - kRingMargin) * static_cast<long double>(side_);
    if (best == 0 || (ring > 0 && best <= trusted * trusted) || ring >= reach) {
      if (best == std::numeric_limits<long double>::infinity()) return false;
      distance = static_cast<double>(std::sqrt(best));
      return true;
    }
  }
  return false;
}

bool NearestGrid::kNearest(double x, double y, int k, int rings, double* nearest) const {
  const std::int64_t column = columnOf(x);
  const std::int64_t row = rowOf(y);
  const std::int64_t reach = std::max(columns_, rows_);
  long double best[64];
  int found = 0;
  for (std::int64_t ring = 0; ring <= rings; ++ring) {
    visitRing(column, row, ring, [&](double px, double py) {
      const long double d = squaredDistance(x, y, px, py);
      if (found == k && d >= best[k - 1]) return true;
      int at = found < k ? found++ : k - 1;
      while (at > 0 && best[at - 1] > d) {
        best[at] = best[at - 1];
        --at;
      }
      best[at] = d;
      return !(found == k && best[k - 1] == 0);
    });
    const long double trusted = (ring - kRingMargin) * static_cast<long double>(side_);
    if (found == k &&
        (best[k - 1] == 0 || (ring > 0 && best[k - 1] <= trusted * trusted) || ring >= reach)) {
      for (int i = 0; i < k; ++i) nearest[i] = static_cast<double>(std::sqrt(best[i]));
      return true;
    }
  }
  return false;
}

}  // namespace orvidan::num

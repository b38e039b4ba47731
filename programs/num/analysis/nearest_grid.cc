#include "nearest_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace orvidan::num {
namespace {

constexpr double kMostCellsPerAxis = 0x1p30;
// Cell indices are computed with a relative rounding far below this share of
// a cell; a search trusts its rings only this much less than a whole side.
constexpr long double kRingMargin = 1e-6L;
constexpr std::int64_t kFirstSlots = 64;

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

// Grows `array`, whose first `used` elements are kept, to at least `needed`
// elements, doubling. False when memory fails.
template <class T>
bool grow(HeapArray<T>& array, std::int64_t used, std::int64_t needed) {
  if (array.size() >= needed) return true;
  HeapArray<T> larger;
  if (!larger.allocate(std::max(needed, 2 * array.size()))) return false;
  if (used > 0) std::memcpy(larger.data(), array.data(), static_cast<std::size_t>(used) * sizeof(T));
  array = std::move(larger);
  return true;
}

}  // namespace

bool NearestGrid::measure(const PointList& points, double yScale, bool sorting) {
  points_ = points.begin();
  yScale_ = yScale;
  sorting_ = sorting;
  order_.reset();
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
  // Places and counts are 32-bit, kNoCell aside.
  return points.count < std::numeric_limits<std::uint32_t>::max();
}

bool NearestGrid::growSlots(std::int64_t slots) {
  if (slots_.size() != slots && !slots_.allocate(slots)) return false;
  slotMask_ = static_cast<std::uint64_t>(slots - 1);
  std::fill(slots_.data(), slots_.data() + slots, kNoCell);
  for (std::int64_t c = 0; c < cells_; ++c) {
    std::uint64_t slot = mix(keys_[c]) & slotMask_;
    while (slots_[static_cast<std::int64_t>(slot)] != kNoCell) slot = (slot + 1) & slotMask_;
    slots_[static_cast<std::int64_t>(slot)] = static_cast<std::uint32_t>(c);
  }
  return true;
}

// Adds the cell `key`, not yet known, as the next cell, keeping the hash at
// most three quarters full.
bool NearestGrid::addCell(std::uint64_t key, std::uint32_t& cell) {
  if (4 * (cells_ + 1) > 3 * slots_.size() && !growSlots(2 * slots_.size())) return false;
  if (!grow(keys_, cells_, cells_ + 1) || !grow(cellStart_, cells_, cells_ + 2)) return false;
  std::uint64_t slot = mix(key) & slotMask_;
  while (slots_[static_cast<std::int64_t>(slot)] != kNoCell) slot = (slot + 1) & slotMask_;
  cell = static_cast<std::uint32_t>(cells_);
  slots_[static_cast<std::int64_t>(slot)] = cell;
  keys_[cells_] = key;
  cellStart_[cells_] = 0;
  ++cells_;
  return true;
}

std::uint32_t NearestGrid::lookUp(std::uint64_t key) const {
  std::uint64_t slot = mix(key) & slotMask_;
  for (;;) {
    const std::uint32_t cell = slots_[static_cast<std::int64_t>(slot)];
    if (cell == kNoCell || keys_[cell] == key) return cell;
    slot = (slot + 1) & slotMask_;
  }
}

std::uint32_t NearestGrid::cellWhileBuilding(double x, double y, LastCell& last) const {
  if (dense_) return static_cast<std::uint32_t>(columnOf(x) * rows_ + rowOf(y));
  const std::uint64_t key = keyOf(x, y);
  if (key != last.key) last = LastCell{key, lookUp(key)};
  return last.cell;
}

// Counts the points of every cell in cellStart_, cells numbered as they are
// first met in the field (column after column without a hash).
bool NearestGrid::assignCells(const PointList& points, double side) {
  const double spanX = highX_ / 2 - lowX_ / 2;  // halves: never overflows
  const double spanY = highY_ / 2 - lowY_ / 2;
  side_ = std::max({side, spanX / kMostCellsPerAxis * 2, spanY / kMostCellsPerAxis * 2,
                    std::numeric_limits<double>::min()});
  if (!std::isfinite(side_)) side_ = std::numeric_limits<double>::max();
  halfLowX_ = lowX_ / 2;
  halfLowY_ = lowY_ / 2;
  halfSide_ = side_ / 2;
  columns_ = static_cast<std::int64_t>(std::floor(spanX / (side_ / 2))) + 1;
  rows_ = static_cast<std::int64_t>(std::floor(spanY / (side_ / 2))) + 1;
  // A grid about as large as the field's points is kept whole, with no hash:
  // its cells lie column after column, so neighbours are near in memory. An
  // ordered grid keeps up to two cells a point so, which makes its order
  // column after column there; a sorted grid, whose order is its own, one.
  dense_ = columns_ * rows_ <= (sorting_ ? count_ : 2 * count_) + 16;
  if (dense_) {
    cells_ = columns_ * rows_;
    if (cellStart_.size() < cells_ + 1 && !cellStart_.allocate(cells_ + 1)) return false;
    std::fill(cellStart_.data(), cellStart_.data() + cells_, 0);
    for (const PlanarPoint& point : points) {
      const double y = point.y * yScale_;
      if (finite(point.x, y)) ++cellStart_[columnOf(point.x) * rows_ + rowOf(y)];
    }
    return true;
  }
  cells_ = 0;
  if (!growSlots(std::max(kFirstSlots, slots_.size()))) return false;
  LastCell last;
  for (const PlanarPoint& point : points) {
    const double y = point.y * yScale_;
    if (!finite(point.x, y)) continue;
    const std::uint64_t key = keyOf(point.x, y);
    if (key != last.key) {
      last = LastCell{key, lookUp(key)};
      if (last.cell == kNoCell && !addCell(key, last.cell)) return false;
    }
    ++cellStart_[last.cell];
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

bool NearestGrid::tune(const PointList& points, double occupancy) {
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
  if (!assignCells(points, side)) return false;
  double full = pointWeightedOccupancy();
  for (int round = 0; round < 8 && full > 1.5 * occupancy; ++round) {
    const double previousSide = side_;
    const double previousFull = full;
    if (!assignCells(points, side_ * std::max(0.25, std::sqrt(occupancy / full)))) return false;
    full = pointWeightedOccupancy();
    if (full > 0.9 * previousFull) {
      // Duplicates, not the side, fill the cells: smaller cells only cost.
      if (side_ != previousSide && !assignCells(points, previousSide)) return false;
      break;
    }
  }
  return true;
}

// Turns the counts into starts and lists the places of the finite points in
// cell order, each cell's in field order; for a sorted grid, the places of
// the others after them, in field order.
bool NearestGrid::placeInOrder(const PointList& points) {
  if (!order_.allocate(sorting_ ? points.count : count_)) return false;
  std::uint32_t start = 0;
  for (std::int64_t c = 0; c < cells_; ++c) {
    const std::uint32_t held = cellStart_[c];
    cellStart_[c] = start;
    start += held;
  }
  cellStart_[cells_] = start;
  std::uint32_t others = start;
  LastCell last;
  for (std::int64_t i = 0; i < points.count; ++i) {
    const PlanarPoint& point = points.slots[i];
    const double y = point.y * yScale_;
    if (finite(point.x, y)) {
      order_[cellStart_[cellWhileBuilding(point.x, y, last)]++] = static_cast<std::uint32_t>(i);
    } else if (sorting_) {
      order_[others++] = static_cast<std::uint32_t>(i);
    }
  }
  // Each start has moved to the next cell's; shift them back.
  for (std::int64_t c = cells_; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
  cellStart_[0] = 0;
  return true;
}

// Moves the points into the order of every place: place k takes the point
// at order_[k], one cycle of the permutation after another, each place
// marked done by order_[k] = k. The order is then let go.
void NearestGrid::permute(PointList& points) {
  PlanarPoint* const field = points.slots.data();
  for (std::int64_t i = 0; i < order_.size(); ++i) {
    if (order_[i] == i) continue;
    const PlanarPoint held = field[i];
    std::int64_t to = i;
    for (;;) {
      const std::int64_t from = order_[to];
      order_[to] = static_cast<std::uint32_t>(to);
      if (from == i) {
        field[to] = held;
        break;
      }
      field[to] = field[from];
      to = from;
    }
  }
  order_.reset();
  points_ = field;
}

// Gives each slot bits of its cell's hash beside the cell, so that a search
// tells most other cells apart without reading their points, and lets the
// keys go: a cell's first point tells its key from now on. With `runs`, for
// a grid whose places become the field's own, a slot holds where its cell
// starts instead, and a bit a place marks the starts in place of cellStart_.
bool NearestGrid::finish(bool runs) {
  runs_ = runs && !dense_;
  if (dense_) {
    slots_.reset();
  } else {
    const std::int64_t held = runs_ ? count_ : cells_;  // above every slot's value
    cellBits_ = std::max(1, static_cast<int>(std::bit_width(static_cast<std::uint64_t>(held))));
    std::fill(slots_.data(), slots_.data() + slots_.size(), kNoCell);
    for (std::int64_t c = 0; c < cells_; ++c) {
      const std::uint64_t hash = mix(keys_[c]);
      std::uint64_t slot = hash & slotMask_;
      while (slots_[static_cast<std::int64_t>(slot)] != kNoCell) slot = (slot + 1) & slotMask_;
      slots_[static_cast<std::int64_t>(slot)] =
          tagOf(hash) | (runs_ ? cellStart_[c] : static_cast<std::uint32_t>(c));
    }
  }
  keys_.reset();
  if (!runs_) return true;
  if (!starts_.allocate(count_ / 64 + 1)) return false;
  std::fill(starts_.data(), starts_.data() + starts_.size(), 0);
  // The last run ends at count_, marked too.
  for (std::int64_t c = 0; c <= cells_; ++c) {
    const std::uint32_t start = cellStart_[c];
    starts_[start / 64] |= std::uint64_t{1} << (start % 64);
  }
  cellStart_.reset();
  return true;
}

std::uint32_t NearestGrid::runEnd(std::uint32_t begin) const {
  const std::uint32_t after = begin + 1;
  std::int64_t word = after / 64;
  std::uint64_t bits = starts_[word] & (~std::uint64_t{0} << (after % 64));
  while (bits == 0) bits = starts_[++word];
  return static_cast<std::uint32_t>(word * 64 + std::countr_zero(bits));
}

bool NearestGrid::find(std::int64_t column, std::int64_t row, std::uint32_t& begin,
                       std::uint32_t& end) const {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return false;
  if (dense_) {
    const std::int64_t cell = column * rows_ + row;
    begin = cellStart_[cell];
    end = cellStart_[cell + 1];
    return true;
  }
  const std::uint64_t key = static_cast<std::uint64_t>(column) << 32 | static_cast<std::uint64_t>(row);
  const std::uint64_t hash = mix(key);
  const std::uint32_t tag = tagOf(hash);
  const std::uint32_t valueMask = cellBits_ >= 32 ? kNoCell : (std::uint32_t{1} << cellBits_) - 1;
  for (std::uint64_t slot = hash & slotMask_;; slot = (slot + 1) & slotMask_) {
    const std::uint32_t held = slots_[static_cast<std::int64_t>(slot)];
    if (held == kNoCell) return false;
    if ((held & ~valueMask) != tag) continue;
    const std::uint32_t value = held & valueMask;
    const std::uint32_t first = runs_ ? value : cellStart_[value];
    const PlanarPoint point = at(first);
    if (keyOf(point.x, point.y) != key) continue;
    begin = first;
    end = runs_ ? runEnd(first) : cellStart_[value + 1];
    return true;
  }
}

bool NearestGrid::buildWithSide(const PointList& points, double yScale, double side) {
  return measure(points, yScale, false) && assignCells(points, side) && placeInOrder(points) &&
         finish(false);
}

bool NearestGrid::buildTuned(const PointList& points, double yScale, double occupancy) {
  return measure(points, yScale, false) && tune(points, occupancy) && placeInOrder(points) &&
         finish(false);
}

// The cells need no order of their own here: the sort keeps them as first
// met. The keys go before the points move, which the order alone tells.
bool NearestGrid::sortPlaced(PointList& points) {
  if (!placeInOrder(points) || !finish(true)) return false;
  permute(points);
  return true;
}

bool NearestGrid::sortWithSide(PointList& points, double side) {
  return measure(points, 1.0, true) && assignCells(points, side) && sortPlaced(points);
}

bool NearestGrid::sortTuned(PointList& points, double occupancy) {
  return measure(points, 1.0, true) && tune(points, occupancy) && sortPlaced(points);
}

template <class Visit>
void NearestGrid::visitRing(std::int64_t column, std::int64_t row, std::int64_t ring,
                            Visit&& visit) const {
  auto visitCell = [&](std::int64_t c, std::int64_t r) {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    if (!find(c, r, begin, end)) return true;
    if (order_.size() > 0) {
      for (std::uint32_t i = begin; i < end; ++i) {
        const PlanarPoint& point = points_[order_[i]];
        if (!visit(point.x, point.y * yScale_)) return false;
      }
    } else {
      for (std::uint32_t i = begin; i < end; ++i) {
        if (!visit(points_[i].x, points_[i].y * yScale_)) return false;
      }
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

#include "trace/indexed_tracer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "trace/ellipse.h"
#include "trace/extended.h"
#include "trace/radix_sort.h"

namespace orvidan {
namespace {

bool isFinitePoint(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// Half-widths of the candidate box are widened by this fraction of the
// magnitudes involved: the exact test's roundings move a boundary by a few
// units of 2^-64 relative, so 2^-48 is a safe superset and costs nothing.
constexpr Extended kSlack = 0x1p-48L;
constexpr Extended kTiny = std::numeric_limits<double>::denorm_min();

struct YEntry {
  std::uint64_t key;
  std::uint32_t fileIndex;
  bool operator<(const YEntry& other) const {
    return key != other.key ? key < other.key : fileIndex < other.fileIndex;
  }
};

}  // namespace

int IndexedTracer::build(PointSet& points, double rd, double /*cyd*/) {
  points_ = &points;
  count_ = points.count;
  if (count_ > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) return -1;
  // Every flag is 1; dropping them while the index is sorted keeps the build's
  // peak at 40 bytes a point. They are restored at the end.
  points.active.reset();
  HeapArray<std::uint32_t> byX;
  if (!buildXOrder(byX) || !buildColumns(byX, rd) || !sortColumnsByY() ||
      !placeUngatherable(byX) || !permuteCoordinates(points.xs) ||
      !permuteCoordinates(points.ys) || !points.active.allocate(count_) ||
      !gathered_.allocate(finiteCount_)) {
    return -1;
  }
  xOrder_ = std::move(byX);
  std::fill(points.active.data(), points.active.data() + count_, 1);

  activeCount_ = count_;
  hasNanX_ = orderedCount_ < count_;
  firstNanXFileIndex_ = hasNanX_ ? fileIndex_[orderedCount_] : 0;
  activeBeforeNanX_ = firstNanXFileIndex_;
  leftCursor_ = 0;
  rightEnd_ = orderedCount_;
  rightBegin_ = rightGroupBegin(rightEnd_);
  rightCursor_ = rightBegin_;
  return 0;
}

// byX: the file indices of all points whose X is not NaN, by (X, file index).
bool IndexedTracer::buildXOrder(HeapArray<std::uint32_t>& byX) {
  const double* xs = points_->xs.data();
  orderedCount_ = 0;
  for (std::int64_t i = 0; i < count_; ++i) orderedCount_ += std::isnan(xs[i]) ? 0 : 1;
  HeapArray<std::uint64_t> keys;
  HeapArray<std::uint64_t> spareKeys;
  HeapArray<std::uint32_t> spareIndices;
  if (!byX.allocate(orderedCount_) || !keys.allocate(orderedCount_) ||
      !spareKeys.allocate(orderedCount_) || !spareIndices.allocate(orderedCount_)) {
    return false;
  }
  std::int64_t n = 0;
  for (std::int64_t i = 0; i < count_; ++i) {
    if (std::isnan(xs[i])) continue;
    keys[n] = orderKey(xs[i]);
    byX[n] = static_cast<std::uint32_t>(i);
    ++n;
  }
  radixSortByKey(keys.data(), byX.data(), spareKeys.data(), spareIndices.data(), orderedCount_);
  return true;
}

// Cuts the finite points, in X order, into columns and lays their file
// indices out column after column at the front of fileIndex_.
bool IndexedTracer::buildColumns(const HeapArray<std::uint32_t>& byX, double rd) {
  const double* xs = points_->xs.data();
  const double* ys = points_->ys.data();
  auto startsColumn = [rd](double x, double start) {
    return static_cast<Extended>(x) > static_cast<Extended>(start) + rd;
  };
  finiteCount_ = 0;
  columnCount_ = 0;
  double start = 0.0;
  for (std::int64_t k = 0; k < orderedCount_; ++k) {
    const std::uint32_t i = byX[k];
    if (!isFinitePoint(xs[i], ys[i])) continue;
    if (finiteCount_ == 0 || startsColumn(xs[i], start)) {
      start = xs[i];
      ++columnCount_;
    }
    ++finiteCount_;
  }
  if (!fileIndex_.allocate(count_) || !columnBegin_.allocate(columnCount_ + 1) ||
      !columnStartX_.allocate(columnCount_)) {
    return false;
  }
  std::int64_t place = 0;
  std::int64_t column = 0;
  for (std::int64_t k = 0; k < orderedCount_; ++k) {
    const std::uint32_t i = byX[k];
    if (!isFinitePoint(xs[i], ys[i])) continue;
    if (place == 0 || startsColumn(xs[i], columnStartX_[column - 1])) {
      columnStartX_[column] = xs[i];
      columnBegin_[column] = static_cast<std::uint32_t>(place);
      ++column;
    }
    fileIndex_[place++] = i;
  }
  columnBegin_[columnCount_] = static_cast<std::uint32_t>(finiteCount_);
  return true;
}

bool IndexedTracer::sortColumnsByY() {
  const double* ys = points_->ys.data();
  std::int64_t widest = 0;
  for (std::int64_t c = 0; c < columnCount_; ++c) {
    widest = std::max<std::int64_t>(widest, columnBegin_[c + 1] - columnBegin_[c]);
  }
  HeapArray<YEntry> entries;
  if (!entries.allocate(widest)) return false;
  for (std::int64_t c = 0; c < columnCount_; ++c) {
    const std::uint32_t begin = columnBegin_[c];
    const std::int64_t size = columnBegin_[c + 1] - begin;
    for (std::int64_t k = 0; k < size; ++k) {
      const std::uint32_t i = fileIndex_[begin + k];
      entries[k] = YEntry{orderKey(ys[i]), i};
    }
    std::sort(entries.data(), entries.data() + size);
    for (std::int64_t k = 0; k < size; ++k) fileIndex_[begin + k] = entries[k].fileIndex;
  }
  return true;
}

// Places the points that no gather can take after the columns (first those
// with an X, then those whose X is NaN, each in file order) and turns byX from
// file indices into places.
bool IndexedTracer::placeUngatherable(HeapArray<std::uint32_t>& byX) {
  const double* xs = points_->xs.data();
  const double* ys = points_->ys.data();
  std::int64_t place = finiteCount_;
  for (std::int64_t i = 0; i < count_; ++i) {
    if (!std::isnan(xs[i]) && !isFinitePoint(xs[i], ys[i])) {
      fileIndex_[place++] = static_cast<std::uint32_t>(i);
    }
  }
  for (std::int64_t i = 0; i < count_; ++i) {
    if (std::isnan(xs[i])) fileIndex_[place++] = static_cast<std::uint32_t>(i);
  }
  HeapArray<std::uint32_t> placeOf;
  if (!placeOf.allocate(count_)) return false;
  for (std::int64_t p = 0; p < count_; ++p) placeOf[fileIndex_[p]] = static_cast<std::uint32_t>(p);
  for (std::int64_t k = 0; k < orderedCount_; ++k) byX[k] = placeOf[byX[k]];
  return true;
}

bool IndexedTracer::permuteCoordinates(HeapArray<double>& coordinates) {
  HeapArray<double> placed;
  if (!placed.allocate(count_)) return false;
  for (std::int64_t p = 0; p < count_; ++p) placed[p] = coordinates[fileIndex_[p]];
  coordinates = std::move(placed);
  return true;
}

std::int64_t IndexedTracer::rightGroupBegin(std::int64_t end) const {
  if (end == 0) return 0;
  const double* xs = points_->xs.data();
  const double x = xs[xOrder_[end - 1]];
  std::int64_t begin = end - 1;
  while (begin > 0 && xs[xOrder_[begin - 1]] == x) --begin;
  return begin;
}

bool IndexedTracer::findExtent(std::int64_t& minIndex, std::int64_t& maxIndex) {
  if (activeCount_ == 0) return false;
  if (hasNanX_ && activeBeforeNanX_ == 0) {
    minIndex = maxIndex = orderedCount_;
    return true;
  }
  // An active point precedes every NaN X in file order, so the X order holds
  // an active point and neither cursor can run off its end.
  const std::int32_t* active = points_->active.data();
  while (active[xOrder_[leftCursor_]] == 0) ++leftCursor_;
  minIndex = xOrder_[leftCursor_];
  for (;;) {
    while (rightCursor_ < rightEnd_ && active[xOrder_[rightCursor_]] == 0) ++rightCursor_;
    if (rightCursor_ < rightEnd_) break;
    rightEnd_ = rightBegin_;
    rightBegin_ = rightGroupBegin(rightEnd_);
    rightCursor_ = rightBegin_;
  }
  maxIndex = xOrder_[rightCursor_];
  return true;
}

std::int64_t IndexedTracer::gather(double rd, double cyd, double posX, double posY,
                                   double& centroidX, double& centroidY) {
  // Around a position that is not finite every distance is infinite or NaN.
  if (!std::isfinite(posX) || !std::isfinite(posY) || columnCount_ == 0) return 0;
  const double* xs = points_->xs.data();
  const double* ys = points_->ys.data();
  const std::int32_t* active = points_->active.data();

  const Extended slackX = (std::fabs(static_cast<Extended>(posX)) + rd) * kSlack + kTiny;
  const Extended xLow = static_cast<Extended>(posX) - rd - slackX;
  const Extended xHigh = static_cast<Extended>(posX) + rd + slackX;
  // With cyd 0 the ellipse is a vertical strip: whole columns are candidates.
  const bool boundedY = cyd > 0.0;
  Extended yLow = 0.0L;
  Extended yHigh = 0.0L;
  if (boundedY) {
    const Extended halfHeight = static_cast<Extended>(rd) / cyd;
    const Extended slackY = (std::fabs(static_cast<Extended>(posY)) + halfHeight) * kSlack + kTiny;
    yLow = static_cast<Extended>(posY) - halfHeight - slackY;
    yHigh = static_cast<Extended>(posY) + halfHeight + slackY;
  }

  // The last column starting at or before xLow is the first that can reach it.
  const double* startX = columnStartX_.data();
  std::int64_t column = std::upper_bound(startX, startX + columnCount_, xLow) - startX - 1;
  column = std::max<std::int64_t>(column, 0);
  std::int64_t found = 0;
  for (; column < columnCount_ && startX[column] <= xHigh; ++column) {
    const double* begin = ys + columnBegin_[column];
    const double* end = ys + columnBegin_[column + 1];
    if (boundedY) begin = std::lower_bound(begin, end, yLow);
    for (const double* y = begin; y != end; ++y) {
      if (boundedY && *y > yHigh) break;
      const std::int64_t p = y - ys;
      if (active[p] == 0 || xs[p] < xLow || xs[p] > xHigh) continue;
      if (insideTracingEllipse(rd, cyd, posX, posY, xs[p], *y)) {
        gathered_[found++] = static_cast<std::uint32_t>(p);
      }
    }
  }
  if (found == 0) return 0;
  absorb(found);
  CentroidSums sums;
  for (std::int64_t k = 0; k < found; ++k) sums.add(xs[gathered_[k]], ys[gathered_[k]]);
  sums.centroid(centroidX, centroidY);
  return found;
}

// Puts the gathered places in file order, for the sums, and clears their flags.
void IndexedTracer::absorb(std::int64_t gathered) {
  std::uint32_t* first = gathered_.data();
  const std::uint32_t* fileIndex = fileIndex_.data();
  std::sort(first, first + gathered,
            [fileIndex](std::uint32_t a, std::uint32_t b) { return fileIndex[a] < fileIndex[b]; });
  std::int32_t* active = points_->active.data();
  for (std::int64_t k = 0; k < gathered; ++k) {
    active[first[k]] = 0;
    if (hasNanX_ && fileIndex[first[k]] < firstNanXFileIndex_) --activeBeforeNanX_;
  }
  activeCount_ -= gathered;
}

}  // namespace orvidan

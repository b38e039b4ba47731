#include "indexed_tracer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "disk_index.h"
#include "ellipse.h"

namespace orvidan {
namespace {

using Place = IndexedPlace;

constexpr double kLargest = std::numeric_limits<double>::max();

// Gathers of up to this many points are put in file order by insertion.
constexpr std::int64_t kSmallGather = 16;

}  // namespace

IndexedTracer::IndexedTracer() = default;
IndexedTracer::~IndexedTracer() = default;

bool IndexedTracer::findExtent(std::int64_t& minIndex, std::int64_t& maxIndex) {
  if (activeCount_ == 0) return false;
  if (hasNanX_ && activeBeforeNanX_ == 0) {
    minIndex = maxIndex = orderedCount_;
    return true;
  }
  // An active point precedes every NaN X in file order, so the X order holds
  // an active point and neither cursor can run off its end.
  while (active_[placeOfRank(leftCursor_)] == 0) ++leftCursor_;
  minIndex = placeOfRank(leftCursor_);
  maxIndex = placeOfRank(
      rightmost_.find([this](std::int64_t rank) { return places_[placeOfRank(rank)].x; },
                      [this](std::int64_t rank) { return active_[placeOfRank(rank)] != 0; }));
  return true;
}

std::int64_t IndexedTracer::retireUngatherable() {
  std::int64_t retired = 0;
  for (std::int64_t p = 0; p < count_; ++p) {
    const Place& place = places_[p];
    if (active_[p] == 0 || (std::isfinite(place.x) && std::isfinite(place.y))) continue;
    active_[p] = 0;
    ++retired;
    if (hasNanX_ && place.fileIndex < firstNanXFileIndex_) --activeBeforeNanX_;
  }
  activeCount_ -= retired;
  // Every point of NaN X is now cleared, so the X order holds every active
  // point and the cursors find them.
  hasNanX_ = false;
  return retired;
}

// The last column starting at or before xLow is the first that can reach it:
// every X of an earlier column is below the next column's start. Successive
// gathers are close, so the previous answer is tried first.
std::int64_t IndexedTracer::firstColumnReaching(GatherScratch& scratch, double xLow) const {
  const double* startX = columnStartX_.data();
  std::int64_t c = scratch.lastColumn;
  // A chain moves by less than a column a gather, so the answer is mostly
  // the previous one or its neighbour, tried before any search; a restart
  // far away is searched for.
  for (int step = 0; step < 2; ++step) {
    if (c > 0 && !(startX[c] <= xLow)) {
      --c;
    } else if (c + 1 < columnCount_ && startX[c + 1] <= xLow) {
      ++c;
    } else {
      scratch.lastColumn = c;
      return c;
    }
  }
  const bool startsBefore = c == 0 || startX[c] <= xLow;
  const bool nextStartsAfter = c + 1 == columnCount_ || startX[c + 1] > xLow;
  if (!startsBefore || !nextStartsAfter) {
    c = std::upper_bound(startX, startX + columnCount_, xLow) - startX - 1;
    c = std::max<std::int64_t>(c, 0);
  }
  scratch.lastColumn = c;
  return c;
}

// The places of column c that can hold a Y in [yLow, yHigh]: the rows of
// the two bounds (lowRow and highRow, from rowOf()) and those between. A
// long row is sorted, so it is searched for the bound instead of scanned
// whole.
void IndexedTracer::rowRange(std::int64_t c, std::int64_t lowRow, std::int64_t highRow, double yLow,
                             double yHigh, const IndexedPlace*& begin,
                             const IndexedPlace*& end) const {
  const std::uint32_t* row = rowStart_.data() + columnRowBase_[c];
  const Place* places = places_.data();
  begin = places + row[lowRow];
  end = places + row[highRow + 1];
  if (row[lowRow + 1] - row[lowRow] > kLongRow) {
    begin = std::partition_point(begin, places + row[lowRow + 1],
                                 [yLow](const Place& p) { return p.y < yLow; });
  }
  if (row[highRow + 1] - row[highRow] > kLongRow) {
    end = std::partition_point(std::max(begin, places + row[highRow]), end,
                               [yHigh](const Place& p) { return p.y <= yHigh; });
  }
}

// Whether every place of the rows lowRow .. highRow of column c has a Y
// within the band, with a row to spare each way for the rounding of rowOf()
// and of the row's height: a place in row r >= 1 lies above the start of row
// r - 1, one in row r below the end of row r + 1. The places of a column
// of scale 0 lie from its lowest Y up to that Y plus its height: 0 when
// every Y is that one, infinite when the range has no scale. The height, the
// rounded reciprocal of the scale, is within a few units in the last place
// of the real one, far inside that row. The bounds come from the rows that
// rowRange() also takes, times the height, so that a banded gather neither
// finds its rows twice nor divides.
bool IndexedTracer::rowsWithin(std::int64_t c, std::int64_t lowRow, std::int64_t highRow,
                               const GatherBand& band) const {
  const double height = columnRowHeight_[c];
  double low = columnRowLow_[c];
  double high = low;
  if (columnRowScale_[c] > 0.0) {
    if (lowRow > 0) low += static_cast<double>(lowRow - 1) * height;
    high += static_cast<double>(highRow + 2) * height;
  } else {
    high += height;
  }
  return low >= band.low && high <= band.high;
}

std::int64_t IndexedTracer::gather(double posX, double posY, double& centroidX, double& centroidY) {
  const std::int64_t found = gatherIn(scratch_, nullptr, posX, posY, centroidX, centroidY);
  if (hasNanX_) {
    for (std::int64_t k = 0; k < found; ++k) {
      if ((scratch_.entries[k] >> 32) < firstNanXFileIndex_) --activeBeforeNanX_;
    }
  }
  activeCount_ -= found;
  return found;
}

std::int64_t IndexedTracer::gatherIn(GatherScratch& scratch, const GatherBand* band, double posX,
                                     double posY, double& centroidX, double& centroidY) {
  // The sequential sweep's gathers leave out the band's bounds and count:
  // each kind of gather has an instantiation of its own.
  return band != nullptr ? gatherPlaces<true>(scratch, band, posX, posY, centroidX, centroidY)
                         : gatherPlaces<false>(scratch, band, posX, posY, centroidX, centroidY);
}

template <bool kInBand>
std::int64_t IndexedTracer::gatherPlaces(GatherScratch& scratch, const GatherBand* band,
                                         double posX, double posY, double& centroidX,
                                         double& centroidY) {
  const double rd = rd_;
  const double cyd = cyd_;
  // Around a position that is not finite every distance is infinite or NaN.
  if (!std::isfinite(posX) || !std::isfinite(posY) || columnCount_ == 0) return 0;

  // The box, one rounding a bound (why it holds every point the exact test
  // gathers: boxHalfWidth_ in the header). With cyd 0 the ellipse is a
  // vertical strip and the Y bounds are infinite: whole columns are scanned.
  const double xLow = posX - boxHalfWidth_;
  const double xHigh = posX + boxHalfWidth_;
  const double yLow = posY - boxHalfHeight_;
  const double yHigh = posY + boxHalfHeight_;

  // The candidates of a few columns at a time: their ranges are found and
  // the first line of each range's places and flags prefetched before any is
  // scanned, so that the fetches of the columns overlap.
  constexpr int kBatch = 4;
  const Place* begins[kBatch];
  const Place* ends[kBatch];
  std::uint64_t* const entries = scratch.entries;
  std::int64_t found = 0;
  std::int64_t looked = 0;
  // A banded gather whose rows reach out of the band (tall rows of a sparse
  // column) still keeps to it when its box does: it then reads the flags of
  // the box's places alone, told by their Y, which no thread writes.
  bool careful[kBatch] = {};
  bool boxInBand = false;
  if constexpr (kInBand) boxInBand = yLow >= band->low && yHigh <= band->high;
  std::int64_t c = firstColumnReaching(scratch, xLow);
  for (;;) {
    int batch = 0;
    for (; batch < kBatch && c < columnCount_ && columnStartX_[c] <= xHigh; ++batch, ++c) {
      const std::int64_t lowRow = rowOf(c, yLow);
      const std::int64_t highRow = rowOf(c, yHigh);
      if constexpr (kInBand) {
        careful[batch] = !rowsWithin(c, lowRow, highRow, *band);
        if (careful[batch] && !boxInBand) return -1;
      }
      rowRange(c, lowRow, highRow, yLow, yHigh, begins[batch], ends[batch]);
      if constexpr (kInBand) {
        looked += ends[batch] - begins[batch];
        if (looked > band->room) return -1;
      }
      __builtin_prefetch(begins[batch]);
      __builtin_prefetch(active_ + (begins[batch] - places_.data()));
    }
    if (batch == 0) break;
    auto scan = [&]<bool kCareful>(const Place* first, const Place* last) {
      for (const Place* place = first; place < last; ++place) {
        if constexpr (kCareful) {
          if (!(place->y >= yLow && place->y <= yHigh)) continue;
        }
        const std::int64_t p = place - places_.data();
        // Whether an active place is absorbed is a coin toss to the branch
        // predictor, so it is decided with flags and a conditional store, not
        // branches. Only a place within the quick test's window around the
        // boundary takes a branch, rarely.
        const bool active = active_[p] != 0;
        const double dx = posX - place->x;
        const double t = (posY - place->y) * cyd;
        const double squared = dx * dx + t * t;
        // A place the quick test puts inside lies in the box (the exact test
        // gathers it); one it puts outside is not gathered wherever it lies.
        // So the box is asked only of the places it leaves to the exact test:
        // all of them where the quick test is off, at extreme radii. The
        // undecided place is found with bitwise operations, since logical ones
        // compile to a branch on `outside`, a coin toss.
        bool inside = squared < quickInsideBelow_;
        // An infinite or NaN square decides nothing (see quickInsideBelow_).
        const bool outside = (squared > quickOutsideAbove_) & (squared <= kLargest);
        const unsigned undecided =
            static_cast<unsigned>(active) &
            ((static_cast<unsigned>(inside) | static_cast<unsigned>(outside)) ^ 1U);
        if (undecided != 0) {
          inside = place->y >= yLow && place->y <= yHigh && place->x >= xLow && place->x <= xHigh &&
                   insideTracingEllipse(rd, cyd, posX, posY, place->x, place->y);
        }
        // Each place is looked at once a gather, so found is below the number
        // of places looked at so far and the store stays inside the scratch.
        entries[found] = (std::uint64_t{place->fileIndex} << 32) | static_cast<std::uint64_t>(p);
        found += active & inside;
      }
    };
    for (int b = 0; b < batch; ++b) {
      if (careful[b]) {
        scan.template operator()<true>(begins[b], ends[b]);
      } else {
        scan.template operator()<false>(begins[b], ends[b]);
      }
    }
  }
  if (found == 0) return 0;
  absorb(entries, found);
  CentroidSums sums;
  for (std::int64_t k = 0; k < found; ++k) {
    const Place& place = places_[entries[k] & 0xffffffffU];
    sums.add(place.x, place.y);
  }
  sums.centroid(centroidX, centroidY);
  return found;
}

// Puts the gathered places in file order, for the sums, and clears their
// flags. Each entry holds the file index above the place, so sorting the
// entries as integers sorts them by file index.
void IndexedTracer::absorb(std::uint64_t* first, std::int64_t gathered) {
  if (gathered <= kSmallGather) {
    // Insertion: most gathers hold a few points, where it beats checking
    // the order and sorting.
    for (std::int64_t k = 1; k < gathered; ++k) {
      const std::uint64_t entry = first[k];
      std::int64_t j = k;
      for (; j > 0 && first[j - 1] > entry; --j) first[j] = first[j - 1];
      first[j] = entry;
    }
  } else if (!std::is_sorted(first, first + gathered)) {
    // A gather of a whole run of duplicates finds them already in file order.
    std::sort(first, first + gathered);
  }
  for (std::int64_t k = 0; k < gathered; ++k) active_[first[k] & 0xffffffffU] = 0;
}

double IndexedTracer::leastRowHeight() const {
  double least = std::numeric_limits<double>::infinity();
  for (std::int64_t c = 0; c < columnCount_; ++c) {
    if (columnRowScale_[c] > 0.0) least = std::min(least, 1.0 / columnRowScale_[c]);
  }
  return least;
}

void IndexedTracer::resumeWith(std::int64_t absorbed, std::int64_t firstActiveRank) {
  activeCount_ = count_ - absorbed;
  leftCursor_ = firstActiveRank;
  rightmost_.reset(orderedCount_,
                   [this](std::int64_t rank) { return places_[placeOfRank(rank)].x; });
}

}  // namespace orvidan

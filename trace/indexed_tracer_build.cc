// Building the indexed tracer: the places in X order, cut into columns and
// rows. The queries are in indexed_tracer.cc.
#include "indexed_tracer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

#include "extended.h"
#include "order_key.h"
#include "point_source.h"
#include "team_sort.h"
#include "worker_threads.h"

namespace orvidan {
namespace {

using Place = IndexedPlace;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The quick test's window around rd^2 and the radii it is sound for; the
// argument is beside quickInsideBelow_ in the header.
constexpr double kQuickWindow = 0x1p-40;
constexpr double kQuickSmallestRadius = 1e-140;
constexpr double kQuickLargestRadius = 1e140;

// The first spread of the places by X uses at most this many buckets.
constexpr std::int64_t kFirstBuckets = 4096;
// Buckets of at most this many places are sorted by insertion.
constexpr std::int64_t kInsertionSorted = 16;

// Orders Y with NaN after +infinity.
std::uint64_t yKey(double y) {
  return std::isnan(y) ? std::numeric_limits<std::uint64_t>::max() : orderKey(y);
}

bool byX(const Place& a, const Place& b) {
  const std::uint64_t ka = orderKey(a.x);
  const std::uint64_t kb = orderKey(b.x);
  return ka != kb ? ka < kb : a.fileIndex < b.fileIndex;
}

// Sorts a few places by (X, file index) by insertion.
void insertionSortByX(Place* first, Place* last) {
  for (Place* p = first + 1; p < last; ++p) {
    const Place place = *p;
    Place* q = p;
    for (; q > first && byX(place, q[-1]); --q) *q = q[-1];
    *q = place;
  }
}

// Sorts a run of places by (X, file index). Runs that fit `spare` are first
// spread by X over buckets of about four places, each then sorted on its own:
// linear time for spread-out values, where a comparison sort of the whole run
// would cost a factor log n. Larger runs are sorted directly.
void sortRunByX(Place* first, Place* last, Place* spare, std::int64_t spareSize,
                std::int64_t* counts) {
  const std::int64_t n = last - first;
  if (n <= 32 || n > spareSize) {
    if (!std::is_sorted(first, last, byX)) std::sort(first, last, byX);
    return;
  }
  double low = kInfinity;
  double high = -kInfinity;
  for (const Place* p = first; p != last; ++p) {
    const double v = p->x;
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  const std::int64_t buckets = std::min(kFirstBuckets, n / 4);
  // Monotone in v, so every bucket's values precede the next bucket's;
  // infinities, and values whose distance from low overflows, go to the end
  // buckets, where the sort orders them.
  const double scale = high > low ? static_cast<double>(buckets) / (high - low) : 0.0;
  auto bucketOf = [&](double v) -> std::int64_t {
    if (!(v > low)) return std::isnan(v) ? buckets - 1 : 0;
    const double at = (v - low) * scale;
    return at < static_cast<double>(buckets - 1) ? static_cast<std::int64_t>(at) : buckets - 1;
  };
  std::int64_t* start = counts;
  std::fill(start, start + buckets + 1, 0);
  for (const Place* p = first; p != last; ++p) ++start[bucketOf(p->x) + 1];
  for (std::int64_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
  std::copy(first, last, spare);
  for (const Place* p = spare; p != spare + n; ++p) {
    first[start[bucketOf(p->x)]++] = *p;
  }
  // start[b] now is where bucket b + 1 begins. The buckets hold about four
  // places, which insertion sorts faster than std::sort.
  Place* bucketFirst = first;
  for (std::int64_t b = 0; b < buckets; ++b) {
    Place* bucketLast = first + start[b];
    if (bucketLast - bucketFirst <= kInsertionSorted) {
      insertionSortByX(bucketFirst, bucketLast);
    } else if (!std::is_sorted(bucketFirst, bucketLast, byX)) {
      std::sort(bucketFirst, bucketLast, byX);
    }
    bucketFirst = bucketLast;
  }
}

// The least double at or above v; +infinity above DBL_MAX.
double roundedUp(Extended v) {
  const double nearest = static_cast<double>(v);
  return static_cast<Extended>(nearest) < v ? std::nextafter(nearest, kInfinity) : nearest;
}

// The greatest double at or below start + rd, worked out in double-extended:
// a double X lies beyond that sum exactly when it lies beyond this bound.
double columnLimit(double start, double rd) {
  const Extended limit = static_cast<Extended>(start) + rd;
  const double nearest = static_cast<double>(limit);
  return static_cast<Extended>(nearest) > limit ? std::nextafter(nearest, -kInfinity) : nearest;
}

bool byY(const Place& a, const Place& b) {
  const std::uint64_t ka = yKey(a.y);
  const std::uint64_t kb = yKey(b.y);
  return ka != kb ? ka < kb : a.fileIndex < b.fileIndex;
}

}  // namespace

Status IndexedTracer::build(std::span<const double> xs, std::span<const double> ys, double rd,
                            double cyd, PointField* consumed, WorkerTeam* team) {
  PointSource source(xs, ys, consumed);
  return build(source, rd, cyd, team);
}

Status IndexedTracer::build(PointSource& source, double rd, double cyd, WorkerTeam* team) {
  rd_ = rd;
  cyd_ = cyd;
  count_ = source.size();
  if (count_ >= static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
    return Status::tooManyPoints;
  }
  WorkerTeam alone(1);
  team_ = team != nullptr ? team : &alone;
  threads_ = team_->size();
  // The flags come only after the places are sorted, which keeps the build's
  // peak at 40 bytes a point when the field is consumed.
  Status status = placeInXOrder(source);
  if (status == Status::ok) {
    status = cutColumns(rd) && cutRows(rd, cyd) ? finishBuild() : Status::noMemory;
  }
  team_ = nullptr;
  return status;
}

Status IndexedTracer::finishBuild() {
  if (!flags_.allocate(count_) || !gathered_.allocate(orderedCount_)) return Status::noMemory;
  active_ = flags_.data();
  scratch_ = GatherScratch{gathered_.data(), 0};
  team_->run([this](int t) {
    std::fill(active_ + count_ * t / threads_, active_ + count_ * (t + 1) / threads_, 1);
  });

  // The candidate box's half sides (see boxHalfWidth_ in the header).
  const double rd = rd_;
  const double cyd = cyd_;
  boxHalfWidth_ = rd > 0.0 ? std::nextafter(rd, kInfinity) : 0.0;
  boxHalfHeight_ = cyd > 0.0 ? roundedUp(static_cast<Extended>(boxHalfWidth_) / cyd) : kInfinity;
  // Outside the radii where the quick test is sound its window takes in
  // everything, so every candidate gets the exact test.
  const bool quickTest = rd >= kQuickSmallestRadius && rd <= kQuickLargestRadius;
  quickInsideBelow_ = quickTest ? rd * rd * (1.0 - kQuickWindow) : -kInfinity;
  quickOutsideAbove_ = quickTest ? rd * rd * (1.0 + kQuickWindow) : kInfinity;
  activeCount_ = count_;
  hasNanX_ = orderedCount_ < count_;
  firstNanXFileIndex_ = hasNanX_ ? places_[orderedCount_].fileIndex : 0;
  activeBeforeNanX_ = firstNanXFileIndex_;
  leftCursor_ = 0;
  rightmost_.reset(orderedCount_,
                   [this](std::int64_t rank) { return places_[placeOfRank(rank)].x; });
  return Status::ok;
}

// Copies the points into places_, those with an X in (X, file index) order
// and those with a NaN X after them in file order, and releases the source
// once they are there. A counting pass spreads the points over at most
// kFirstBuckets buckets of X, few enough for the scattered writes to stream
// through the cache; each bucket is then sorted on its own. Every thread
// scans, counts and then scatters its own share of the field, and the
// shares' counts are laid end to end in file order inside each bucket, so the
// buckets hold what one thread would have put there; the sorts order them by
// a total order. The index is thus the same at every thread count.
// A file source is read once for every pass, and the file may change between
// them: a share whose counts disagree with what the previous pass found, or
// whose point would land beyond the room its bucket keeps for the share, ends
// the build with Status::cannotRead before anything is written out of place.
// Otherwise every share fills its rooms exactly, and the places hold every
// point as the scatter read it, in buckets of the values they hold: a change
// that keeps every count traces the file as it then was.
Status IndexedTracer::placeInXOrder(PointSource& source) {
  const int threads = threads_;
  const std::int64_t n = count_;
  auto shareBegin = [n, threads](int t) { return n * t / threads; };
  struct Share {
    std::int64_t ordered;  // points with an X that is not NaN
    double low;            // their least and greatest finite X
    double high;
    std::int64_t nanPlace;  // where the share's first NaN X goes
    bool read;              // the pass delivered the share and agreed with the last
    bool finite;            // every coordinate the share placed is finite
  };
  HeapArray<Share> shares;
  if (!shares.allocate(threads) || !source.prepare(threads)) return Status::noMemory;
  auto everyShareRead = [&] {
    for (int t = 0; t < threads; ++t) {
      if (!shares[t].read) return false;
    }
    return true;
  };
  team_->run([&](int t) {
    Share share{0, kInfinity, -kInfinity, 0, false, false};
    share.read =
        source.scan(t, shareBegin(t), shareBegin(t + 1), [&](std::int64_t, double x, double) {
          if (std::isnan(x)) return;
          ++share.ordered;
          if (std::isfinite(x)) {
            share.low = std::min(share.low, x);
            share.high = std::max(share.high, x);
          }
        });
    shares[t] = share;
  });
  if (!everyShareRead()) return Status::cannotRead;
  orderedCount_ = 0;
  double low = kInfinity;
  double high = -kInfinity;
  for (int t = 0; t < threads; ++t) {
    orderedCount_ += shares[t].ordered;
    low = std::min(low, shares[t].low);
    high = std::max(high, shares[t].high);
  }
  std::int64_t nanPlace = orderedCount_;
  for (int t = 0; t < threads; ++t) {
    shares[t].nanPlace = nanPlace;
    nanPlace += shareBegin(t + 1) - shareBegin(t) - shares[t].ordered;
  }
  const std::int64_t buckets = std::clamp<std::int64_t>(orderedCount_ / 256, 1, kFirstBuckets);
  const double scale = high > low ? static_cast<double>(buckets) / (high - low) : 0.0;
  auto bucketOf = [&](double x) -> std::int64_t {
    if (!(x > low)) return 0;
    const double at = (x - low) * scale;
    return at < static_cast<double>(buckets - 1) ? static_cast<std::int64_t>(at) : buckets - 1;
  };
  // cursor[t * buckets + b]: first the count of share t in bucket b, then
  // where its next point of that bucket goes; roomEnd the end of that room.
  HeapArray<std::int64_t> cursor;
  HeapArray<std::int64_t> roomEnd;
  HeapArray<std::int64_t> bucketStart;
  if (!cursor.allocate(threads * buckets) || !roomEnd.allocate(threads * buckets) ||
      !bucketStart.allocate(buckets + 1) || !places_.allocate(count_)) {
    return Status::noMemory;
  }
  team_->run([&](int t) {
    std::int64_t* count = cursor.data() + t * buckets;
    std::fill(count, count + buckets, 0);
    std::int64_t ordered = 0;
    const bool read =
        source.scan(t, shareBegin(t), shareBegin(t + 1), [&](std::int64_t, double x, double) {
          if (std::isnan(x)) return;
          ++ordered;
          ++count[bucketOf(x)];
        });
    shares[t].read = read && ordered == shares[t].ordered;
  });
  if (!everyShareRead()) return Status::cannotRead;
  std::int64_t next = 0;
  for (std::int64_t b = 0; b < buckets; ++b) {
    bucketStart[b] = next;
    for (int t = 0; t < threads; ++t) {
      next += std::exchange(cursor[t * buckets + b], next);
      roomEnd[t * buckets + b] = next;
    }
  }
  bucketStart[buckets] = next;
  team_->run([&](int t) {
    std::int64_t* to = cursor.data() + t * buckets;
    const std::int64_t* end = roomEnd.data() + t * buckets;
    std::int64_t nan = shares[t].nanPlace;
    const std::int64_t nanEnd = nan + (shareBegin(t + 1) - shareBegin(t) - shares[t].ordered);
    bool fits = true;
    // Whether the field is finite is told by the pass that stores the
    // coordinates, so that it holds for what the index holds and takes no
    // pass of its own.
    bool finite = true;
    const bool read =
        source.scan(t, shareBegin(t), shareBegin(t + 1), [&](std::int64_t i, double x, double y) {
          std::int64_t* slot = &nan;
          const std::int64_t* slotEnd = &nanEnd;
          if (!std::isnan(x)) {
            const std::int64_t b = bucketOf(x);
            slot = to + b;
            slotEnd = end + b;
          }
          if (*slot == *slotEnd) {
            fits = false;
            return;
          }
          finite = finite && std::isfinite(x) && std::isfinite(y);
          places_[(*slot)++] = Place{x, y, static_cast<std::uint32_t>(i), 0};
        });
    shares[t].read = read && fits;
    shares[t].finite = finite;
  });
  source.release();
  if (!everyShareRead()) return Status::cannotRead;
  allFinite_ = true;
  for (int t = 0; t < threads; ++t) allFinite_ = allFinite_ && shares[t].finite;

  return sortRunsByX(bucketStart.data(), buckets) ? Status::ok : Status::noMemory;
}

// Sorts each run [runStart[r], runStart[r + 1]) of the places by (X, file
// index), the runs shared out among the threads, and keeps the spare room
// for the columns' rows after.
bool IndexedTracer::sortRunsByX(const std::int64_t* runStart, std::int64_t runs) {
  std::int64_t largest = 0;
  for (std::int64_t r = 0; r < runs; ++r) largest = std::max(largest, runStart[r + 1] - runStart[r]);
  // The spare room of all threads together costs at most half a place a
  // point, so that with the places and a column's new order the build stays
  // within 40 bytes a point; each thread has the same room, whatever their
  // number, so that what is sorted where does not depend on it.
  spareSize_ = std::min({largest, kLargestSpare, std::max<std::int64_t>(1024, count_ / 2)});
  sortThreads_ =
      spareSize_ > 0
          ? static_cast<int>(std::clamp<std::int64_t>((count_ / 2) / spareSize_, 1, threads_))
          : 1;
  if (!spare_.allocate(sortThreads_ * spareSize_) ||
      !spareCounts_.allocate(sortThreads_ * (kFirstBuckets + 1))) {
    return false;
  }
  std::atomic<std::int64_t> nextRun{0};
  team_->run([&](int t) {
    if (t >= sortThreads_) return;
    Place* spare = spare_.data() + t * spareSize_;
    std::int64_t* counts = spareCounts_.data() + t * (kFirstBuckets + 1);
    for (std::int64_t r; (r = nextRun.fetch_add(1, std::memory_order_relaxed)) < runs;) {
      sortRunByX(places_.data() + runStart[r], places_.data() + runStart[r + 1], spare,
                 spareSize_, counts);
    }
  });
  return true;
}

// A column starts at the first place whose X lies beyond rd of the column's
// first X and beyond the X before it, once the column holds kMinColumnPlaces:
// every X of a column is then below the next column's first X. The minimum
// keeps the columns of a sparse field from costing more than the places.
bool IndexedTracer::cutColumns(double rd) {
  // The places are in X order, so a column's end is searched for: with
  // `from` the column's first place plus kMinColumnPlaces, the first place
  // at or after `from` beyond both start + rd and the X before `from` is the
  // first one beyond start + rd and beyond the X before it (between `from`
  // and it, X only repeats the X before `from`). The search spares a
  // double-extended test of every place.
  const Place* places = places_.data();
  auto nextStart = [&](std::int64_t first) -> std::int64_t {
    const std::int64_t from = first + kMinColumnPlaces;
    if (from >= orderedCount_) return orderedCount_;
    const double bound = std::max(columnLimit(places[first].x, rd), places[from - 1].x);
    return std::upper_bound(places + from, places + orderedCount_, bound,
                            [](double v, const Place& p) { return v < p.x; }) -
           places;
  };
  columnCount_ = 0;
  for (std::int64_t first = 0; first < orderedCount_; first = nextStart(first)) ++columnCount_;
  if (!columnBegin_.allocate(columnCount_ + 1) || !columnStartX_.allocate(columnCount_)) {
    return false;
  }
  std::int64_t column = 0;
  for (std::int64_t first = 0; first < orderedCount_; first = nextStart(first), ++column) {
    columnStartX_[column] = places[first].x;
    columnBegin_[column] = static_cast<std::uint32_t>(first);
  }
  columnBegin_[columnCount_] = static_cast<std::uint32_t>(orderedCount_);
  return true;
}

// Cuts every column into rows about half the ellipse's height and puts its
// places in row order: a gather then finds its Y range by arithmetic on the
// rows of its bounds instead of a search. A column gets at most one row for
// every two places (one row when cyd is 0: a gather takes whole columns
// then). rowOf() is monotone in Y, so the rows are runs of Y; inside a row
// places stay in X order, except that rows longer than kLongRow (a dense
// cluster in a sparse column) are sorted by Y so that a gather can search
// them. A column too large for the spare room is sorted by Y whole.
// Every column holds the same ranks of the X order before and after, so its
// place p gets the new place of the point that had rank p.
bool IndexedTracer::cutRows(double rd, double cyd) {
  const double rowHeight = cyd > 0.0 ? rd / cyd : kInfinity;
  if (!columnRowBase_.allocate(columnCount_ + 1) || !columnRowLow_.allocate(columnCount_) ||
      !columnRowScale_.allocate(columnCount_) || !columnRowHeight_.allocate(columnCount_)) {
    return false;
  }
  // Each column's rows, counted first into columnRowBase_ and then summed.
  // The columns' Y ranges give the field's, so that the parallel sweep's
  // plan needs no pass of its own for it.
  HeapArray<double> lows;
  HeapArray<double> highs;
  if (!lows.allocate(threads_) || !highs.allocate(threads_)) return false;
  team_->run([&](int t) {
    const std::int64_t first = columnCount_ * t / threads_;
    const std::int64_t last = columnCount_ * (t + 1) / threads_;
    double fieldLow = kInfinity;
    double fieldHigh = -kInfinity;
    for (std::int64_t c = first; c < last; ++c) {
      double low = kInfinity;
      double high = -kInfinity;
      for (std::int64_t p = columnBegin_[c]; p < columnBegin_[c + 1]; ++p) {
        if (std::isfinite(places_[p].y)) {
          low = std::min(low, places_[p].y);
          high = std::max(high, places_[p].y);
        }
      }
      const std::int64_t size = columnBegin_[c + 1] - columnBegin_[c];
      const std::int64_t most = std::max<std::int64_t>(1, size / 2);
      const double wanted = high > low ? (high - low) / rowHeight + 1.0 : 1.0;
      const std::int64_t count = wanted < static_cast<double>(most)
                                     ? std::max<std::int64_t>(1, static_cast<std::int64_t>(wanted))
                                     : most;
      fieldLow = std::min(fieldLow, low);
      fieldHigh = std::max(fieldHigh, high);
      columnRowBase_[c] = static_cast<std::uint32_t>(count);
      columnRowLow_[c] = low;
      // A range too small for its scale (1 / range overflows) or too large
      // (the range overflows) gets scale 0, one row of places, and an
      // infinite height: its rows are known to lie above its lowest Y only.
      const double scale = high > low ? static_cast<double>(count) / (high - low) : 0.0;
      const bool sized = scale > 0.0 && scale < kInfinity;
      columnRowScale_[c] = sized ? scale : 0.0;
      columnRowHeight_[c] = sized ? 1.0 / scale : high > low ? kInfinity : 0.0;
    }
    lows[t] = fieldLow;
    highs[t] = fieldHigh;
  });
  leastY_ = *std::min_element(lows.data(), lows.data() + threads_);
  greatestY_ = *std::max_element(highs.data(), highs.data() + threads_);
  std::int64_t rows = 0;
  std::int64_t widest = 0;
  for (std::int64_t c = 0; c < columnCount_; ++c) {
    rows += std::exchange(columnRowBase_[c], static_cast<std::uint32_t>(rows));
    widest = std::max<std::int64_t>(widest, columnBegin_[c + 1] - columnBegin_[c]);
  }
  columnRowBase_[columnCount_] = static_cast<std::uint32_t>(rows);
  // Each thread has a column's new order of its own, newPlace, which serves
  // first as the rows' fill cursors, then for the X order; together they
  // take no more than a uint32 a point.
  const int threads = static_cast<int>(
      std::clamp<std::int64_t>(count_ / std::max<std::int64_t>(widest, 1), 1, sortThreads_));
  HeapArray<std::uint32_t> newPlaces;
  if (!rowStart_.allocate(rows + 1) || !newPlaces.allocate(threads * widest)) return false;
  for (std::int64_t c = 0; c < columnCount_; ++c) {
    if (!sortedByTeam(c)) continue;
    Place* first = places_.data() + columnBegin_[c];
    Place* last = places_.data() + columnBegin_[c + 1];
    for (Place* place = first; place != last; ++place) {
      place->xOrder = static_cast<std::uint32_t>(place - places_.data());
    }
    if (!sortOnTeam(first, last, byY, *team_)) return false;
  }
  std::atomic<std::int64_t> nextColumn{0};
  team_->run([&](int t) {
    if (t >= threads) return;
    std::uint32_t* newPlace = newPlaces.data() + t * widest;
    Place* spare = spare_.data() + t * spareSize_;
    for (std::int64_t c; (c = nextColumn.fetch_add(1, std::memory_order_relaxed)) < columnCount_;) {
      finishColumn(c, spare, newPlace);
    }
  });
  rowStart_[rows] = static_cast<std::uint32_t>(orderedCount_);
  spare_.reset();
  spareCounts_.reset();
  return true;
}

// A column too large for the spare room is sorted by Y whole. One that holds
// more than half the field (a narrow survey line, or rd wider than the
// field) would keep one thread sorting it while the others wait, so it is
// sorted by the whole team before the columns are finished (its places'
// ranks noted first); smaller ones are sorted a thread each, side by side,
// faster than by the team one at a time, whose pass of swaps runs on one
// thread. The order is the same either way: byY is a total order.
bool IndexedTracer::sortedByTeam(std::int64_t c) const {
  const std::int64_t size = columnBegin_[c + 1] - columnBegin_[c];
  return threads_ > 1 && size > spareSize_ && 2 * size > orderedCount_;
}

// Puts the places of column c in row order, sets its rows' starts and the
// X order of its ranks; `spare` has room for spareSize_ places and
// `newPlace` for the column.
void IndexedTracer::finishColumn(std::int64_t c, Place* spare, std::uint32_t* newPlace) {
  const std::int64_t begin = columnBegin_[c];
  const std::int64_t end = columnBegin_[c + 1];
  const std::int64_t base = columnRowBase_[c];
  const std::int64_t rowCount = columnRowBase_[c + 1] - base;
  const bool sorted = sortedByTeam(c);
  if (!sorted) {
    for (std::int64_t p = begin; p < end; ++p) places_[p].xOrder = static_cast<std::uint32_t>(p);
  }
  if (end - begin <= spareSize_) {
    std::fill(rowStart_.data() + base, rowStart_.data() + base + rowCount, 0);
    for (std::int64_t p = begin; p < end; ++p) ++rowStart_[base + rowOf(c, places_[p].y)];
    std::uint32_t next = static_cast<std::uint32_t>(begin);
    for (std::int64_t r = 0; r < rowCount; ++r) {
      newPlace[r] = next;
      next += std::exchange(rowStart_[base + r], next);
    }
    std::copy(places_.data() + begin, places_.data() + end, spare);
    for (const Place* place = spare; place != spare + (end - begin); ++place) {
      places_[newPlace[rowOf(c, place->y)]++] = *place;
    }
    for (std::int64_t r = 0; r < rowCount; ++r) {
      Place* first = places_.data() + rowStart_[base + r];
      Place* last = places_.data() + (r + 1 < rowCount ? rowStart_[base + r + 1] : end);
      if (last - first > kLongRow) std::sort(first, last, byY);
    }
  } else {
    if (!sorted && !std::is_sorted(places_.data() + begin, places_.data() + end, byY)) {
      std::sort(places_.data() + begin, places_.data() + end, byY);
    }
    std::int64_t row = base;
    for (std::int64_t p = begin; p < end; ++p) {
      const std::int64_t r = base + rowOf(c, places_[p].y);
      while (row <= r) rowStart_[row++] = static_cast<std::uint32_t>(p);
    }
    while (row < base + rowCount) rowStart_[row++] = static_cast<std::uint32_t>(end);
  }
  for (std::int64_t p = begin; p < end; ++p) {
    newPlace[places_[p].xOrder - begin] = static_cast<std::uint32_t>(p);
  }
  for (std::int64_t p = begin; p < end; ++p) places_[p].xOrder = newPlace[p - begin];
}

}  // namespace orvidan

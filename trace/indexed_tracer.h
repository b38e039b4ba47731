// IndexedTracer: the tracing sweep's extent search and ellipse gathering in
// near-constant time per step, giving exactly the results of ReferenceTracer.
//
// Design. build() copies the coordinates into one array of places, ordered so
// that every question is answered from a short contiguous run of it:
//   - Points whose X is not NaN are cut into columns: runs of the X order at
//     least rd wide and of at least eight places, so that every X of a column
//     lies below the next column's first X. Each column is cut into rows about
//     half the ellipse's height, by a function monotone in Y. A gather scans
//     only the columns overlapping [posX - rd, posX + rd] and, in each, the
//     rows of the ellipse's bounding box, found by arithmetic. The box is
//     widened by a margin far above the rounding of the exact test, so its
//     candidates are a superset of the exact double-extended ellipse whatever
//     the magnitudes; each candidate then gets a quick double test that
//     decides all but the points within a relative 2^-40 of the boundary,
//     which get the exact test. The gathered points are summed in file order.
//   - The extent search walks the X order (ties by file index), kept in the
//     places beside the coordinates. Flags only go from 1 to 0, so the leftmost
//     active point only moves forward in it and the rightmost only backward:
//     cursors that never go back find both in amortised constant time. Points
//     with a NaN X are never gathered and come last; the search reports the
//     first of them exactly when no active point precedes it in file order,
//     which a counter tells.
//   - Building is linear for spread-out data: counting passes into buckets of
//     X and into rows, small sorts inside buckets. Dense clusters fall back on
//     comparison sorts of their own runs, so no input costs more than N log N.
//     Every pass but the cut into columns runs on all the build's threads:
//     shares of the file counted and scattered, buckets and columns finished
//     each by one thread, which also first touches the memory it fills.
// Memory: 24 bytes a place, the 4-byte flag and an 8-byte scratch for one
// gather (touched only as far as the largest gather), plus about 40 bytes a
// column; building peaks at 40 bytes a point.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "heap_array.h"
#include "orvidan/point_field.h"
#include "orvidan/status.h"
#include "sweep.h"
#include "worker_threads.h"

namespace orvidan {

// One point in the tracer's order, with what the tracer keeps beside it.
struct IndexedPlace {
  double x;
  double y;
  std::uint32_t fileIndex;  // index of the point's record in the file
  std::uint32_t xOrder;     // the place of the point of this rank in the X order
};
static_assert(sizeof(IndexedPlace) == 24);

class IndexedTracer {
 public:
  // Copies the field xs[i], ys[i] into the index, with rd and cyd, every point
  // active; its flags are then kept in the tracer's own order, so countActive
  // over flags() stays valid. Indices given to and returned by the tracer are
  // places in that order. When `consumed` is given it is the field the spans
  // show, and it is reset as soon as its coordinates are in the index, so the
  // build never holds both with its scratch. Returns Status::tooManyPoints for
  // 2^32 - 1 points or more and Status::noMemory when memory cannot be had.
  // The build runs on the threads of `team` when one is given, on the
  // calling thread alone otherwise, and gives the same index at every count;
  // the queries are single-threaded, like the rest of the tracer.
  // REQUIRES: xs and ys have the same length; rd and cyd are finite and not
  // negative.
  Status build(std::span<const double> xs, std::span<const double> ys, double rd, double cyd,
               PointField* consumed = nullptr, WorkerTeam* team = nullptr);

  // As findExtent of trace/extent.h.
  bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex);

  // As gatherEllipseCounted of trace/ellipse.h with the tracer's rd and cyd:
  // absorbs every active point inside the ellipse and sums them in file order.
  std::int64_t gather(double posX, double posY, double& centroidX, double& centroidY);

  double x(std::int64_t index) const { return places_[index].x; }
  double y(std::int64_t index) const { return places_[index].y; }
  double rd() const { return rd_; }
  std::span<const std::int32_t> flags() const {
    return {active_, static_cast<std::size_t>(count_)};
  }
  // The file index of the k-th point, in file order, that the latest gather
  // absorbed. REQUIRES: k is below what that gather returned.
  std::uint32_t gatheredFileIndex(std::int64_t k) const {
    return static_cast<std::uint32_t>(gathered_[k] >> 32);
  }

 private:
  // Places sorted in the build's spare room at most, 24 MiB; larger runs of
  // equal-looking values are sorted in place.
  static constexpr std::int64_t kLargestSpare = std::int64_t{1} << 20;
  // Columns hold at least this many places (but the last).
  static constexpr std::int64_t kMinColumnPlaces = 8;
  // A row longer than this is searched rather than scanned from its start.
  static constexpr std::int64_t kLongRow = 32;

  using Place = IndexedPlace;

  bool placeInXOrder(const double* xs, const double* ys, PointField* consumed);
  bool cutColumns(double rd);
  std::int64_t placeOfRank(std::int64_t rank) const { return places_[rank].xOrder; }
  std::int64_t rightGroupBegin(std::int64_t end) const;
  std::int64_t firstColumnReaching(double xLow);
  bool cutRows(double rd, double cyd);
  void finishColumn(std::int64_t c, IndexedPlace* spare, std::uint32_t* newPlace);
  // The row of column c that holds y: monotone in y, NaN in the last row.
  // Inline: the build and every gather call it for each place they look at.
  std::int64_t rowOf(std::int64_t c, double y) const {
    const std::int64_t last = columnRowBase_[c + 1] - columnRowBase_[c] - 1;
    if (std::isnan(y)) return last;
    if (!(y > columnRowLow_[c])) return 0;
    const double at = (y - columnRowLow_[c]) * columnRowScale_[c];
    return at < static_cast<double>(last) ? static_cast<std::int64_t>(at) : last;
  }
  void rowRange(std::int64_t column, double yLow, double yHigh, const IndexedPlace*& begin,
                const IndexedPlace*& end) const;
  void absorb(std::int64_t gathered);

  double rd_ = 0.0;
  double cyd_ = 0.0;
  HeapArray<std::int32_t> flags_;
  std::int32_t* active_ = nullptr;  // flags_, in the order of the places
  std::int64_t count_ = 0;
  std::int64_t orderedCount_ = 0;  // places [0, orderedCount_) have an X that is not NaN
  HeapArray<Place> places_;
  HeapArray<std::uint32_t> columnBegin_;  // columnCount_ + 1 places
  HeapArray<double> columnStartX_;        // the least X of each column
  std::int64_t columnCount_ = 0;
  std::int64_t lastColumn_ = 0;           // where the previous gather started
  // Rows of column c: rowStart_[columnRowBase_[c] .. columnRowBase_[c + 1]],
  // the last entry being where the next column begins; a Y's row is found by
  // rowOf() from the column's lowest finite Y and scale.
  HeapArray<std::uint32_t> columnRowBase_;
  HeapArray<double> columnRowLow_;
  HeapArray<double> columnRowScale_;
  HeapArray<std::uint32_t> rowStart_;
  HeapArray<std::uint64_t> gathered_;     // scratch of one gather: file index, place
  WorkerTeam* team_ = nullptr;            // the build's threads, while it runs
  int threads_ = 1;                       // their number
  // Scratch of the build's sorts: spareSize_ places and kFirstBuckets + 1
  // counts for each of sortThreads_ threads.
  HeapArray<Place> spare_;
  HeapArray<std::int64_t> spareCounts_;
  std::int64_t spareSize_ = 0;
  int sortThreads_ = 1;

  // The quick test's window: squared distances below quickInsideBelow_ are
  // inside, above quickOutsideAbove_ outside, between them exactly tested.
  double quickInsideBelow_ = 0.0;
  double quickOutsideAbove_ = 0.0;

  std::int64_t activeCount_ = 0;
  // The first point in file order with a NaN X, and how many active points
  // come before it; that point is the extent while none does.
  bool hasNanX_ = false;
  std::uint32_t firstNanXFileIndex_ = 0;
  std::int64_t activeBeforeNanX_ = 0;
  // Cursors into the X order: every rank before leftCursor_ is absorbed; the
  // rightmost active point lies in the group of equal X [rightBegin_,
  // rightEnd_), at or after rightCursor_, and every rank after it is absorbed.
  std::int64_t leftCursor_ = 0;
  std::int64_t rightBegin_ = 0;
  std::int64_t rightEnd_ = 0;
  std::int64_t rightCursor_ = 0;
};

static_assert(Tracer<IndexedTracer>);

}  // namespace orvidan

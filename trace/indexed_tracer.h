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
//     rows of the ellipse's bounding box, found by arithmetic. The box holds
//     every point the exact double-extended test can gather and, rounding
//     aside, no more (see boxHalfWidth_); each place of those rows gets a
//     quick double test that decides all but the points within a relative
//     2^-40 of the boundary and those whose double arithmetic overflowed,
//     which are held to the box and get the exact test (see
//     quickInsideBelow_). The gathered points are summed in file order.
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
// Memory: 24 bytes a place, the 1-byte flag and an 8-byte scratch for one
// gather (touched only as far as the largest gather), plus about 48 bytes a
// column; building peaks at 40 bytes a point.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>

#include "heap_array.h"
#include "index_array.h"
#include "orvidan/point_field.h"
#include "orvidan/status.h"
#include "point_source.h"
#include "rightmost_cursor.h"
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

// What one gatherer keeps between its gathers: the column where the previous
// gather started and the entries of the latest one (file index above place,
// in file order). The tracer's own gathers use its scratch; every thread of
// the parallel sweep has one.
struct GatherScratch {
  std::uint64_t* entries = nullptr;  // room for every place a gather looks at
  std::int64_t lastColumn = 0;
};

// The band of Y a gather of the parallel sweep may touch: every place whose
// flag it reads or writes has a Y within [low, high], and it looks at no more
// than `room` places.
struct GatherBand {
  double low;
  double high;
  std::int64_t room;
};

class DiskIndex;

class IndexedTracer {
 public:
  IndexedTracer();
  ~IndexedTracer();
  IndexedTracer(const IndexedTracer&) = delete;
  IndexedTracer& operator=(const IndexedTracer&) = delete;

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
  // As above, reading the field from `source` (released once its points are
  // in the index), with Status::cannotRead when a file source cannot deliver
  // its records or they change between the build's passes over it.
  Status build(PointSource& source, double rd, double cyd, WorkerTeam* team = nullptr);

  // As findExtent of trace/reference/extent.h.
  bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex);

  // As gatherEllipseCounted of trace/reference/ellipse_gather.h with the
  // tracer's rd and cyd: absorbs every active point inside the ellipse and
  // sums them in file order.
  std::int64_t gather(double posX, double posY, double& centroidX, double& centroidY);

  // The gather of the parallel sweep: as gather(), into `scratch`, but it
  // leaves the tracer's counts of active points alone and, when `band` is
  // given, returns -1 before reading any flag outside it (or looking at more
  // places than its room), having changed nothing. Distinct threads may
  // gather at once when their bands share no place.
  std::int64_t gatherIn(GatherScratch& scratch, const GatherBand* band, double posX, double posY,
                        double& centroidX, double& centroidY);

  // Clears the flag of every active point with a coordinate that is not
  // finite and returns how many; extent searches then pass them over.
  std::int64_t retireUngatherable();

  // For an index on disk, at the first centroid x of a chain: asks the
  // system to read the places and rows of the columns from X = x on, about a
  // gigabyte of them, which the sweep needs next, and marks those below x
  // less twice rd as behind it; with `wait`, at the sweep's start, reads two
  // gigabytes before it returns. Nothing for an index in memory. One thread
  // at a time.
  void prefetchFrom(double x, bool wait) const;

  // Within the parallel sweep: `absorbed` points are absorbed, the flags say
  // which, none of rank below `firstActiveRank` is active, and the tracer's
  // own extent search and gathers carry on from there. REQUIRES: every
  // coordinate is finite.
  void resumeWith(std::int64_t absorbed, std::int64_t firstActiveRank);
  // Makes the place active again: the parallel sweep undoes with it what it
  // did beyond the sequential sweep's end.
  void reactivate(std::int64_t place) { active_[place] = 1; }
  // Makes the place inactive without counting it absorbed: the parallel
  // sweep's sample of chains, between resumeWith() calls.
  void deactivate(std::int64_t place) { active_[place] = 0; }

  // The field as the parallel sweep sees it: the places of the points that
  // have an X in (X, file index) order, and whether every coordinate is
  // finite.
  std::int64_t orderedCount() const { return orderedCount_; }
  std::int64_t placeOfRank(std::int64_t rank) const { return places_[rank].xOrder; }
  const IndexedPlace& place(std::int64_t index) const { return places_[index]; }
  bool allFinite() const { return allFinite_; }
  // The least and greatest finite Y of those places (+infinity and
  // -infinity when none is finite).
  double leastY() const { return leastY_; }
  double greatestY() const { return greatestY_; }
  // The height of the lowest row of any column whose points' Y differ
  // (+infinity when there is none; 0 when a column's scale overflowed).
  double leastRowHeight() const;
  bool active(std::int64_t index) const { return active_[index] != 0; }

  double x(std::int64_t index) const { return places_[index].x; }
  double y(std::int64_t index) const { return places_[index].y; }
  double rd() const { return rd_; }
  // Half the height of a gather's candidate box (+infinity for cyd 0).
  double boxHalfHeight() const { return boxHalfHeight_; }
  std::span<const std::uint8_t> flags() const {
    return {active_, static_cast<std::size_t>(count_)};
  }
  // The file index of the k-th point, in file order, that the latest gather
  // absorbed. REQUIRES: k is below what that gather returned.
  std::uint32_t gatheredFileIndex(std::int64_t k) const {
    return static_cast<std::uint32_t>(gathered_[k] >> 32);
  }
  // The place of the k-th point, in file order, that the latest gather()
  // absorbed.
  std::int64_t gatheredPlace(std::int64_t k) const { return gatheredPlace(scratch_, k); }
  // The place of the k-th point, in file order, that the latest gather into
  // `scratch` absorbed.
  static std::int64_t gatheredPlace(const GatherScratch& scratch, std::int64_t k) {
    return static_cast<std::int64_t>(scratch.entries[k] & 0xffffffffU);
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
  // Builds the index in a file, from the same parts (disk_index_build.h).
  friend class DiskIndexBuild;

  Status placeInXOrder(PointSource& source);
  bool sortRunsByX(const std::int64_t* runStart, std::int64_t runs);
  // Columns only bound the cost: every X of a column lies below the next
  // column's first X (a cut needs a strictly greater X), so the columns
  // holding the X of [xLow, xHigh] run from the last one starting at or before
  // xLow to the last one starting at or before xHigh. Finding them compares
  // doubles exactly, infinities included, and the box's bounds are never NaN;
  // the width rd that the cut asks for plays no part in that.
  bool cutColumns(double rd);
  bool cutRows(double rd, double cyd);
  // The flags, the gathers' scratch and the sweep's first state, once the
  // places, columns and rows are in place.
  Status finishBuild();
  bool sortedByTeam(std::int64_t c) const;
  void finishColumn(std::int64_t c, IndexedPlace* spare, std::uint32_t* newPlace);
  // The row of column c that holds y: monotone in y, NaN in the last row.
  // Inline: the build and every gather call it for each place they look at.
  // Exact wherever it is used, at any magnitude: a place is filed under
  // rowOf(y) and a gather scans the rows rowOf(yLow) .. rowOf(yHigh), so all
  // it needs is that the same function gives y <= y' -> rowOf(y) <= rowOf(y').
  // Each step keeps the order: a subtraction and a product by a scale >= 0 are
  // rounded monotonically, an overflow gives +infinity and infinity * 0 a NaN,
  // both of which go to the last row like every value above the last cut, and
  // the comparison keeps the conversion to an integer in range. The number of
  // rows and the scale, from rd / cyd (which may overflow or underflow) and
  // the column's Y range (which may overflow, making the scale 0), only shape
  // the rows: any count of at least 1 and any finite scale >= 0 keep the order.
  std::int64_t rowOf(std::int64_t c, double y) const {
    const std::int64_t last = columnRowBase_[c + 1] - columnRowBase_[c] - 1;
    if (std::isnan(y)) return last;
    if (!(y > columnRowLow_[c])) return 0;
    const double at = (y - columnRowLow_[c]) * columnRowScale_[c];
    return at < static_cast<double>(last) ? static_cast<std::int64_t>(at) : last;
  }
  void rowRange(std::int64_t column, std::int64_t lowRow, std::int64_t highRow, double yLow,
                double yHigh, const IndexedPlace*& begin, const IndexedPlace*& end) const;
  bool rowsWithin(std::int64_t column, std::int64_t lowRow, std::int64_t highRow,
                  const GatherBand& band) const;
  template <bool kInBand>
  std::int64_t gatherPlaces(GatherScratch& scratch, const GatherBand* band, double posX,
                            double posY, double& centroidX, double& centroidY);
  std::int64_t firstColumnReaching(GatherScratch& scratch, double xLow) const;
  void absorb(std::uint64_t* entries, std::int64_t gathered);

  double rd_ = 0.0;
  double cyd_ = 0.0;
  // A byte a flag: a quarter of the memory of four, and of the lines a
  // gather fetches.
  HeapArray<std::uint8_t> flags_;
  std::uint8_t* active_ = nullptr;  // flags_, in the order of the places
  std::int64_t count_ = 0;
  std::int64_t orderedCount_ = 0;  // places [0, orderedCount_) have an X that is not NaN
  // In memory, or views of the on-disk index's mapping (disk_ then owns it).
  IndexArray<Place> places_;
  std::unique_ptr<DiskIndex> disk_;
  HeapArray<std::uint32_t> columnBegin_;  // columnCount_ + 1 places
  HeapArray<double> columnStartX_;        // the least X of each column
  std::int64_t columnCount_ = 0;
  // Rows of column c: rowStart_[columnRowBase_[c] .. columnRowBase_[c + 1]],
  // the last entry being where the next column begins; a Y's row is found by
  // rowOf() from the column's lowest finite Y and scale.
  HeapArray<std::uint32_t> columnRowBase_;
  HeapArray<double> columnRowLow_;
  HeapArray<double> columnRowScale_;
  // 1 / scale where the scale is above 0; else 0 for one Y, infinite for a
  // range without a scale (rowsWithin).
  HeapArray<double> columnRowHeight_;
  IndexArray<std::uint32_t> rowStart_;
  HeapArray<std::uint64_t> gathered_;  // the room of scratch_
  GatherScratch scratch_;              // the tracer's own gathers
  bool allFinite_ = false;             // no coordinate is infinite or NaN
  double leastY_ = 0.0;
  double greatestY_ = 0.0;
  WorkerTeam* team_ = nullptr;  // the build's threads, while it runs
  int threads_ = 1;             // their number
  // Scratch of the build's sorts: spareSize_ places and kFirstBuckets + 1
  // counts for each of sortThreads_ threads.
  HeapArray<Place> spare_;
  HeapArray<std::int64_t> spareCounts_;
  std::int64_t spareSize_ = 0;
  int sortThreads_ = 1;

  // The candidate box of a gather: [posX - boxHalfWidth_, posX +
  // boxHalfWidth_] by [posY - boxHalfHeight_, posY + boxHalfHeight_], each
  // bound rounded to double as it comes. Why no point the exact test gathers
  // lies outside, at any magnitude (U = 2^-64, the double-extended rounding):
  //   - That test rounds dx = posX - x, its square, the sum and the root, each
  //     to within a relative U, and never overflows or underflows for double
  //     operands; the sum is at least the rounded square of dx. So rd >= d
  //     gives |posX - x| <= rd / (1 - U)^3, and likewise, with two more
  //     roundings for t = (posY - y) * cyd, |posY - y| * cyd <= rd / (1 - U)^4.
  //   - boxHalfWidth_ is the double just above rd (0 for rd 0, +infinity for
  //     rd DBL_MAX): at least rd (1 + 2^-53) for a normal rd, rd + 2^-1074
  //     for a subnormal one, so beyond both bounds by far more than a few U.
  //     boxHalfHeight_ is boxHalfWidth_ / cyd in double-extended (which cannot
  //     overflow or underflow; its one rounding of U stays inside that margin),
  //     rounded up to a double: +infinity when that passes DBL_MAX, or when
  //     cyd is 0 and the ellipse is a strip.
  //   - Rounding to double is monotone: an X of an inside point is a double at
  //     or above the real posX - boxHalfWidth_, so it is at or above that
  //     bound's rounding, -infinity when it overflows; the same for the other
  //     three bounds. No slack is added, so the box grows beyond the exact
  //     boundary by less than half an ulp of the bound plus one ulp of rd: at
  //     a position of 1e15 with an rd below its ulp it holds that position's
  //     X and Y only, as near the origin.
  //   - NaN never enters: the position is finite, and a place with a NaN Y
  //     fails the comparisons. Infinite coordinates lie outside every finite
  //     bound, and the exact test rejects them where the bound is infinite.
  double boxHalfWidth_ = 0.0;
  double boxHalfHeight_ = 0.0;

  // The quick test's window: a candidate whose squared distance s, worked
  // out in double, is below quickInsideBelow_ is inside, above
  // quickOutsideAbove_ and finite outside; every other candidate gets the
  // exact test. The window is rd^2 (1 -+ 2^-40) for rd within [1e-140,
  // 1e140]; outside that range the quick test decides nothing. Why its
  // verdicts are the exact test's (u = 2^-53, the double rounding):
  //   - An overflow anywhere (dx, posY - y, the product by cyd, a square, the
  //     sum), or an infinite coordinate, makes s +infinity or NaN: never
  //     inside, never outside; the exact test decides. So the double-extended
  //     difference that the double one lost to an overflow is always tested.
  //   - Otherwise s is within 6.001 u of the real dx^2 + t^2 plus at most
  //     2^-1073 from underflows (a subnormal or lost intermediate is below
  //     2^-1022, its rounding below 2^-1075), and the exact distance squared
  //     within 8.05 U of it. rd^2 and its window bounds are normal and finite
  //     in that range of rd and rounded twice each, so the window's 2^-40 rd^2
  //     (above 2^-970) covers the relative 2^-50 and the absolute 2^-1073
  //     many times over. Subnormal and zero intermediates are thus decided
  //     soundly too, coincident points (dx = 0) among them.
  //     Below 1e-140 the underflow term could come near the window, above
  //     1e140 rd^2 (1 + 2^-40) near overflow.
  double quickInsideBelow_ = 0.0;
  double quickOutsideAbove_ = 0.0;

  std::int64_t activeCount_ = 0;
  // The first point in file order with a NaN X, and how many active points
  // come before it; that point is the extent while none does.
  bool hasNanX_ = false;
  std::uint32_t firstNanXFileIndex_ = 0;
  std::int64_t activeBeforeNanX_ = 0;
  // Cursors into the X order: every rank before leftCursor_ is absorbed;
  // rightmost_ finds the rightmost active point.
  std::int64_t leftCursor_ = 0;
  RightmostCursor rightmost_;
};

static_assert(Tracer<IndexedTracer>);

}  // namespace orvidan

// IndexedTracer: the tracing sweep's extent search and ellipse gathering in
// near-constant time per step, giving exactly the results of ReferenceTracer.
//
// Design. build() permutes the PointSet into an index layout and remembers
// each point's file index:
//   - Points with both coordinates finite come first, cut into columns: runs
//     of the X order in which every X lies within rd of the column's first X,
//     the next column starting at the first X beyond that. Inside a column the
//     points are ordered by Y. A gather scans only the columns overlapping
//     [posX - rd, posX + rd] and, in each, the Y range of the ellipse's
//     bounding box found by binary search. Both ranges are widened by a margin
//     far above the rounding of the exact test, so the candidates are always a
//     superset of the exact double-extended ellipse, whatever the magnitudes;
//     each candidate then gets the exact test, and the gathered points are
//     summed in file order. Points with an infinite or NaN coordinate can never
//     be gathered (rd and cyd are finite), so they are left out.
//   - The extent search walks the X order of all points whose X is not NaN
//     (ties by file index). Flags only go from 1 to 0, so the leftmost active
//     point only moves forward in it and the rightmost only backward: both are
//     found by cursors that never go back, amortised constant time. Points with
//     a NaN X are never gathered; the search reports the first of them exactly
//     when no active point precedes it in file order, which a counter tells.
// Memory: the PointSet's 20 bytes a point plus 12 (file index, X order and the
// gather's scratch) and 12 per column; the build peaks at 40 bytes a point.
#pragma once

#include <cstdint>

#include "pointfile/heap_array.h"
#include "pointfile/point_set.h"

namespace orvidan {

class IndexedTracer {
 public:
  // Indexes `points`, whose arrays it reorders: from here on, indices given to
  // and returned by the tracer are places in the reordered arrays, and
  // countActive over points.active stays valid. Returns -1, printing nothing,
  // when memory cannot be had or the field has 2^32 points or more.
  // REQUIRES: every flag is 1; rd and cyd are finite and not negative, and
  // gather() is then called with the same rd and cyd.
  int build(PointSet& points, double rd, double cyd);

  // As findExtent of trace/extent.h, over the reordered arrays.
  bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex);

  // As gatherEllipseCounted of trace/ellipse.h: absorbs every active point
  // inside the ellipse and sums them in file order.
  std::int64_t gather(double rd, double cyd, double posX, double posY, double& centroidX,
                      double& centroidY);

 private:
  bool buildXOrder(HeapArray<std::uint32_t>& byX);
  bool buildColumns(const HeapArray<std::uint32_t>& byX, double rd);
  bool sortColumnsByY();
  bool placeUngatherable(HeapArray<std::uint32_t>& byX);
  bool permuteCoordinates(HeapArray<double>& coordinates);
  std::int64_t rightGroupBegin(std::int64_t end) const;
  void absorb(std::int64_t gathered);

  PointSet* points_ = nullptr;
  std::int64_t count_ = 0;
  std::int64_t finiteCount_ = 0;   // places [0, finiteCount_) are indexed in columns
  std::int64_t orderedCount_ = 0;  // places [0, orderedCount_) have an X that is not NaN
  HeapArray<std::uint32_t> fileIndex_;    // place -> index of the record in the file
  HeapArray<std::uint32_t> xOrder_;       // places by (X, file index), NaN X left out
  HeapArray<std::uint32_t> columnBegin_;  // columnCount_ + 1 places
  HeapArray<double> columnStartX_;        // the least X of each column
  std::int64_t columnCount_ = 0;
  HeapArray<std::uint32_t> gathered_;     // scratch of one gather

  std::int64_t activeCount_ = 0;
  // The first point in file order with a NaN X, and how many active points
  // come before it; that point is the extent while none does.
  bool hasNanX_ = false;
  std::uint32_t firstNanXFileIndex_ = 0;
  std::int64_t activeBeforeNanX_ = 0;
  // Cursors into xOrder_: everything before leftCursor_ is absorbed; the
  // rightmost active point lies in the group of equal X [rightBegin_,
  // rightEnd_), everything after which is absorbed, at or after rightCursor_.
  std::int64_t leftCursor_ = 0;
  std::int64_t rightBegin_ = 0;
  std::int64_t rightEnd_ = 0;
  std::int64_t rightCursor_ = 0;
};

}  // namespace orvidan

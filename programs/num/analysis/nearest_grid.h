// NearestGrid: the finite points of a field in square cells, for searches of
// their nearest neighbours. Cells are found by a hash of their column and row,
// so only occupied cells take memory and a field of thin tracks costs no more
// than a filled square. The grid owns copies of the coordinates (Y multiplied
// by a scale chosen at build, which turns the tracing ellipse into a circle)
// in cell order; it keeps no reference to the field.
//
// A grid whose cells are not many more than the points keeps them all, in
// column order, and needs no hash.
//
// Cost: building is a few linear passes. A search visits the cells ring by
// ring around the query and scans their points, so it costs about the points
// of the cells it visits: a tuned build keeps the cells of a typical point
// small, a field of many duplicates aside, whose searches end at the first
// duplicate they meet. Memory: about 50 bytes a point at the peak of a build.
#pragma once

#include <cstdint>

#include "heap_array.h"
#include "planar_point.h"

namespace orvidan::num {

class NearestGrid {
 public:
  // Builds over the points with both coordinates finite (after scaling Y by
  // `yScale`), with cells chosen so that a point's cell holds, on average
  // over the points, about `occupancy` points: the side starts from the
  // field's bounding box and shrinks while the cells come out fuller.
  // Returns false when memory fails.
  bool buildTuned(const PointList& points, double yScale, double occupancy);

  // As buildTuned, with the cell side given (at least the bounding box over
  // 2^30, so that every column and row fits 31 bits).
  bool buildWithSide(const PointList& points, double yScale, double side);

  std::int64_t size() const { return count_; }
  double side() const { return side_; }
  double x(std::int64_t i) const { return xs_[i]; }
  double y(std::int64_t i) const { return ys_[i]; }  // scaled

  // The distance from (x, y), a point of the grid, to the nearest other point
  // of the grid, when that lies within `rings` rings of cells around the
  // query's cell. One point at exactly (x, y) is taken to be the query itself;
  // a second one is a duplicate at distance 0. False when no other point is
  // that close. REQUIRES: (x, y) lies in the grid's bounding box.
  bool nearestOther(double x, double y, int rings, double& distance) const;

  // The distances from (x, y) to its `k` nearest points of the grid, the
  // query itself counted when it is one, ascending into `nearest`, when they
  // all lie within `rings` rings of cells around the query's cell. False
  // when they do not. REQUIRES: (x, y) lies in the grid's bounding box;
  // 1 <= k <= 64 and k <= size().
  bool kNearest(double x, double y, int k, int rings, double* nearest) const;

 private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

  bool measure(const PointList& points, double yScale);
  bool assignCells(const PointList& points, double yScale, double side);
  bool placePoints(const PointList& points, double yScale);
  double pointWeightedOccupancy() const;
  std::int64_t columnOf(double x) const;
  std::int64_t rowOf(double y) const;
  std::int64_t find(std::int64_t column, std::int64_t row) const;
  std::int64_t slotOf(std::uint64_t key) const;
  template <class Visit>
  void visitRing(std::int64_t column, std::int64_t row, std::int64_t ring, Visit&& visit) const;

  // The bounding box of the scaled finite points, and the span in cells.
  double lowX_ = 0.0;
  double lowY_ = 0.0;
  double highX_ = 0.0;
  double highY_ = 0.0;
  double side_ = 1.0;
  std::int64_t columns_ = 1;
  std::int64_t rows_ = 1;

  std::int64_t count_ = 0;  // finite points
  bool dense_ = false;      // every cell kept, column after column; no hash
  HeapArray<double> xs_;    // in cell order
  HeapArray<double> ys_;
  HeapArray<std::uint64_t> slotKeys_;  // hash of cells: column << 32 | row, or kEmpty
  HeapArray<std::uint32_t> slotCells_; // the cell of each used slot
  std::uint64_t slotMask_ = 0;
  std::int64_t cells_ = 0;
  HeapArray<std::uint32_t> cellStart_;  // cells_ + 1 entries once placed; counts before
  HeapArray<std::uint32_t> cellOf_;     // per finite point in field order, during a build
};

}  // namespace orvidan::num

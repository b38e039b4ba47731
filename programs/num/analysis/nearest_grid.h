// NearestGrid: the finite points of a field in square cells, for searches of
// their nearest neighbours. Y is multiplied by a scale chosen at build (which
// turns the tracing ellipse into a circle) wherever the grid reads it, so a
// point of the grid is (x, y * scale), the same doubles at every read.
//
// The grid keeps no copy of the coordinates. An ordered grid refers to the
// caller's field, which must outlive it unchanged, and holds the field's
// finite points in cell order by their places (4 bytes a point); a sorted
// grid moves the caller's field itself into its order, the finite points
// first, and refers to it (nothing a point of its own once built). An
// ordered grid's order is a function of the field and the build: cells in
// the order of their first points in the field (column after column for a
// grid of up to about twice as many cells as points), the points of a cell
// in field order. A sorted grid's order is a cell order of no such promise,
// which suits searches of every point, whose results do not depend on it.
//
// Cells are found by a hash of their column and row, so only occupied cells
// take memory and a field of thin tracks costs no more than a filled square;
// a grid whose cells are not many more than the points keeps them all and
// needs no hash. A hash slot holds the cell's number (in a sorted grid,
// where its run of points starts, the starts marked by a bit a point) with
// bits of its hash, and the cell's first point tells its column and row.
//
// Cost: building is a few linear passes, and a sort one move of each point.
// A search visits the cells ring by ring around the query and scans their
// points, so it costs about the points of the cells it visits: a tuned build
// keeps the cells of a typical point small, a field of many duplicates
// aside, whose searches end at the first duplicate they meet. Memory beyond
// the field: a hashed grid about 12 bytes an occupied cell (a sorted one 8
// and a bit a point), 20 while building, besides 4 a point for an ordered
// grid's order, and for a sorted one's while it sorts; a grid kept whole 4
// a cell. Searches may run on several threads at once; builds on one.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "heap_array.h"
#include "planar_point.h"

namespace orvidan::num {

class NearestGrid {
 public:
  // Builds an ordered grid over the points with both coordinates finite
  // (after scaling Y by `yScale`), with cells chosen so that a point's cell
  // holds, on average over the points, about `occupancy` points: the side
  // starts from the field's bounding box and shrinks while the cells come
  // out fuller. Returns false when memory fails or the field has 2^32 - 1
  // points or more.
  bool buildTuned(const PointList& points, double yScale, double occupancy);

  // As buildTuned, with the cell side given (at least the bounding box over
  // 2^30, so that every column and row fits 31 bits).
  bool buildWithSide(const PointList& points, double yScale, double side);

  // As buildTuned and buildWithSide with Y as it is, but sorting `points`
  // into the grid's order: the finite points first, in cell order, then the
  // others in field order. On failure the points are as they were.
  bool sortTuned(PointList& points, double occupancy);
  bool sortWithSide(PointList& points, double side);

  std::int64_t size() const { return count_; }
  double side() const { return side_; }
  // The point at place i of the grid's order, Y scaled.
  PlanarPoint at(std::int64_t i) const {
    const PlanarPoint& point = points_[order_.size() > 0 ? order_[i] : i];
    return PlanarPoint{point.x, point.y * yScale_};
  }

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
  static constexpr std::uint32_t kNoCell = ~std::uint32_t{0};

  bool measure(const PointList& points, double yScale, bool sorting);
  bool assignCells(const PointList& points, double side);
  bool tune(const PointList& points, double occupancy);
  bool addCell(std::uint64_t key, std::uint32_t& cell);
  bool growSlots(std::int64_t slots);
  bool placeInOrder(const PointList& points);
  void permute(PointList& points);
  bool sortPlaced(PointList& points);
  bool finish(bool runs);
  double pointWeightedOccupancy() const;
  std::int64_t columnOf(double x) const {
    const double at = std::floor((x / 2 - halfLowX_) / halfSide_);
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(at), 0, columns_ - 1);
  }
  std::int64_t rowOf(double y) const {
    const double at = std::floor((y / 2 - halfLowY_) / halfSide_);
    return std::clamp<std::int64_t>(static_cast<std::int64_t>(at), 0, rows_ - 1);
  }
  std::uint64_t keyOf(double x, double y) const {
    return static_cast<std::uint64_t>(columnOf(x)) << 32 | static_cast<std::uint64_t>(rowOf(y));
  }
  // The bits of a slot above its cell's: the top bits of the cell's hash.
  std::uint32_t tagOf(std::uint64_t hash) const {
    return cellBits_ >= 32 ? 0 : static_cast<std::uint32_t>(hash >> (32 + cellBits_)) << cellBits_;
  }
  // The cell of `key` while building, from the cells' keys, or kNoCell.
  std::uint32_t lookUp(std::uint64_t key) const;
  // The cell of a finite point while building; `last`, the last cell looked
  // up, spares the hash the runs of points in one cell.
  struct LastCell {
    std::uint64_t key = ~std::uint64_t{0};
    std::uint32_t cell = kNoCell;
  };
  std::uint32_t cellWhileBuilding(double x, double y, LastCell& last) const;
  // The places [begin, end) of the points of the cell at (column, row);
  // false when it holds none.
  bool find(std::int64_t column, std::int64_t row, std::uint32_t& begin, std::uint32_t& end) const;
  // Where the run of a sorted grid's cell that starts at `begin` ends.
  std::uint32_t runEnd(std::uint32_t begin) const;
  template <class Visit>
  void visitRing(std::int64_t column, std::int64_t row, std::int64_t ring, Visit&& visit) const;

  const PlanarPoint* points_ = nullptr;
  double yScale_ = 1.0;

  // The bounding box of the scaled finite points, and the span in cells.
  double lowX_ = 0.0;
  double lowY_ = 0.0;
  double highX_ = 0.0;
  double highY_ = 0.0;
  double side_ = 1.0;
  // Halves of lowX_, lowY_ and side_, which cell indices are computed from.
  double halfLowX_ = 0.0;
  double halfLowY_ = 0.0;
  double halfSide_ = 0.5;
  std::int64_t columns_ = 1;
  std::int64_t rows_ = 1;

  std::int64_t count_ = 0;  // finite points
  bool sorting_ = false;    // the build sorts the field
  bool dense_ = false;      // every cell kept, column after column; no hash
  std::int64_t cells_ = 0;
  // Per cell (cells_ + 1 entries once built): where its points start in the
  // grid's order; while building, how many points it holds.
  HeapArray<std::uint32_t> cellStart_;
  HeapArray<std::uint32_t> order_;       // an ordered grid's places, in cell order
  HeapArray<std::uint32_t> slots_;       // hash of occupied cells; kNoCell when free
  std::uint64_t slotMask_ = 0;
  int cellBits_ = 32;                    // the bits of a slot that hold its value
  bool runs_ = false;                    // slots hold starts, starts_ marks them
  HeapArray<std::uint64_t> starts_;      // with runs_: a bit a place, set where a cell starts
  HeapArray<std::uint64_t> keys_;        // while building: column << 32 | row of each cell
};

}  // namespace orvidan::num

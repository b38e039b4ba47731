#include "disk_index_build.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "disk_index.h"
#include "heap_array.h"
#include "order_key.h"

namespace orvidan {
namespace {

using Place = IndexedPlace;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The first split of X: about this many points a bucket, and at most this
// many buckets.
constexpr std::int64_t kPointsPerBucket = 1024;
constexpr std::int64_t kMostBuckets = 65536;
// A split into more keys makes at most 2^kMostSplitBits children.
constexpr int kMostSplitBits = 12;
// Places of a NaN X each thread gathers before it writes them.
constexpr std::int64_t kNanBlock = 4096;

// A run of the X order: one of the first buckets, or a child of a bucket
// split by keys. Every key of a split cell lies in [lowKey, highKey]; its
// children cover lowKey + (k << shift) on, k below `children`.
struct Cell {
  std::int64_t count = 0;
  std::uint64_t lowKey = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t highKey = 0;
  std::int64_t firstChild = -1;
  std::int64_t children = 0;
  int shift = 0;
};

// What one thread found of the cells of one round.
struct Tally {
  std::int64_t count;
  std::uint64_t lowKey;
  std::uint64_t highKey;
};

// A share's findings in a pass; every pass must agree with the first.
struct Share {
  std::int64_t ordered = 0;  // points with an X that is not NaN
  double low = kInfinity;    // their least and greatest finite X
  double high = -kInfinity;
  std::uint64_t digest = 0;  // of which point went to which leaf
  bool read = false;         // the pass delivered the share and agreed
  bool written = true;       // its writes to the file succeeded
  bool finite = true;        // every coordinate it placed is finite
};

// The columns of one slab, as its cut left them.
struct ColumnChunk {
  std::int64_t count = 0;
  HeapArray<std::uint32_t> begin;
  HeapArray<double> startX;
  HeapArray<std::uint32_t> rowBase;
  HeapArray<double> rowLow;
  HeapArray<double> rowScale;
  HeapArray<double> rowHeight;
};

// A well-mixed word of z (splitmix64's finaliser).
std::uint64_t mixed(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// What a pass needs of a first bucket for each point: its leaf (-1 when it
// is split) and its word in the digest.
struct BucketEntry {
  std::int64_t leaf;
  std::uint64_t key;
};

}  // namespace

class DiskIndexBuild {
 public:
  DiskIndexBuild(IndexedTracer& tracer, PointSource& source, double rd, double cyd,
                 WorkerTeam& team, const DiskIndexSettings& settings)
      : tracer_(tracer),
        source_(source),
        rd_(rd),
        cyd_(cyd),
        team_(team),
        threads_(team.size()),
        n_(source.size()),
        buffer_(std::max<std::int64_t>(settings.bufferPlaces, 64)),
        leafPlaces_(std::max<std::int64_t>(settings.leafPlaces, 1)),
        settings_(settings) {}

  Status run();

 private:
  std::int64_t shareBegin(int t) const { return n_ * t / threads_; }
  bool everyShare(bool Share::*flag) const {
    for (int t = 0; t < threads_; ++t) {
      if (!(shares_[t].*flag)) return false;
    }
    return true;
  }

  // The first bucket of x, monotone in x; NaN excluded.
  std::int64_t bucketOf(double x) const {
    if (!(x > low_)) return 0;
    const double at = (x - low_) * scale_;
    return at < static_cast<double>(buckets_ - 1) ? static_cast<std::int64_t>(at) : buckets_ - 1;
  }
  // The unsplit cell of x, or -1 when its key lies outside the keys its
  // bucket's split saw (the file changed).
  std::int64_t cellOf(double x) const {
    std::int64_t c = bucketOf(x);
    const std::uint64_t key = orderKey(x);
    while (cells_[c].firstChild >= 0) {
      const Cell& cell = cells_[c];
      if (key < cell.lowKey || key > cell.highKey) return -1;
      c = cell.firstChild + static_cast<std::int64_t>((key - cell.lowKey) >> cell.shift);
    }
    return c;
  }

  bool findRange();
  Status splitIntoLeaves();
  Status tallyRound(std::int64_t first, std::int64_t end, bool byBucket);
  Status buildSlabs();
  Status placeSlab(std::int64_t firstLeaf, std::int64_t endLeaf, bool withNan);
  Status finishSlab(IndexedTracer& slab);
  Status finishTracer();

  IndexedTracer& tracer_;
  PointSource& source_;
  double rd_;
  double cyd_;
  WorkerTeam& team_;
  int threads_;
  std::int64_t n_;
  std::int64_t buffer_;
  std::int64_t leafPlaces_;
  const DiskIndexSettings& settings_;

  std::unique_ptr<DiskIndex> disk_;
  HeapArray<Share> shares_;
  std::int64_t ordered_ = 0;
  double low_ = kInfinity;
  double high_ = -kInfinity;
  double scale_ = 0.0;
  std::int64_t buckets_ = 1;

  std::vector<Cell> cells_;
  // threadCounts_[t][c]: the points of share t in cell c.
  std::vector<std::vector<std::uint32_t>> threadCounts_;
  // The unsplit cells in X order, the leaves, and where each begins in the
  // X order.
  std::vector<std::int64_t> leafCell_;
  std::vector<std::int64_t> leafStart_;
  std::vector<std::int64_t> cellLeaf_;  // a cell's leaf, -1 for a split one
  std::vector<BucketEntry> bucketEntry_;
  bool digestsKnown_ = false;

  IndexArray<Place> places_;  // the buffer
  std::int64_t placed_ = 0;   // places of the X order in the file so far
  std::int64_t rows_ = 0;     // rows in the file so far
  std::vector<ColumnChunk> columns_;
  std::int64_t columnCount_ = 0;
  double leastY_ = kInfinity;
  double greatestY_ = -kInfinity;
};

Status DiskIndexBuild::run() {
  if (n_ >= static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
    return Status::tooManyPoints;
  }
  disk_ = std::make_unique<DiskIndex>();
  // The places are reserved at once, so that a disk without room for them
  // is passed over; the rows, a few bytes a point, come after them.
  const std::int64_t placeBytes = n_ * static_cast<std::int64_t>(sizeof(Place));
  if (!disk_->create(settings_.folders, placeBytes) || !shares_.allocate(threads_) ||
      !source_.prepare(threads_)) {
    return Status::noMemory;
  }
  if (!findRange()) return Status::cannotRead;
  Status status = splitIntoLeaves();
  if (status == Status::ok) status = buildSlabs();
  source_.release();
  source_.dropCache();
  if (status == Status::ok) status = finishTracer();
  return status;
}

// The first pass: the points with an X and their finite range.
bool DiskIndexBuild::findRange() {
  team_.run([&](int t) {
    Share share;
    share.read =
        source_.scan(t, shareBegin(t), shareBegin(t + 1), [&](std::int64_t, double x, double) {
          if (std::isnan(x)) return;
          ++share.ordered;
          if (std::isfinite(x)) {
            share.low = std::min(share.low, x);
            share.high = std::max(share.high, x);
          }
        });
    shares_[t] = share;
  });
  if (!everyShare(&Share::read)) return false;
  for (int t = 0; t < threads_; ++t) {
    ordered_ += shares_[t].ordered;
    low_ = std::min(low_, shares_[t].low);
    high_ = std::max(high_, shares_[t].high);
  }
  buckets_ = std::clamp<std::int64_t>(ordered_ / kPointsPerBucket, 1, kMostBuckets);
  scale_ = high_ > low_ ? static_cast<double>(buckets_) / (high_ - low_) : 0.0;
  return true;
}

// Counts the cells [first, end) of a round, each share on its thread, with
// the least and greatest key of their points: the first buckets by
// bucketOf (byBucket), the children of the cells split last by cellOf. The
// children of every split cell must hold, share by share, the points their
// parent held.
Status DiskIndexBuild::tallyRound(std::int64_t first, std::int64_t end, bool byBucket) {
  const std::int64_t cells = end - first;
  HeapArray<Tally> tallies;
  if (!tallies.allocate(threads_ * cells)) return Status::noMemory;
  for (std::vector<std::uint32_t>& counts : threadCounts_) {
    try {
      counts.resize(static_cast<std::size_t>(end), 0);
    } catch (const std::bad_alloc&) {
      return Status::noMemory;
    }
  }
  team_.run([&](int t) {
    Tally* tally = tallies.data() + t * cells;
    std::fill(tally, tally + cells, Tally{0, std::numeric_limits<std::uint64_t>::max(), 0});
    bool agrees = true;
    const bool read =
        source_.scan(t, shareBegin(t), shareBegin(t + 1), [&](std::int64_t, double x, double) {
          if (std::isnan(x)) return;
          const std::int64_t c = byBucket ? bucketOf(x) : cellOf(x);
          if (c < 0) {
            agrees = false;
          } else if (c >= first) {
            Tally& at = tally[c - first];
            const std::uint64_t key = orderKey(x);
            ++at.count;
            at.lowKey = std::min(at.lowKey, key);
            at.highKey = std::max(at.highKey, key);
          }
        });
    std::vector<std::uint32_t>& counts = threadCounts_[static_cast<std::size_t>(t)];
    for (std::int64_t c = 0; c < cells; ++c) {
      counts[static_cast<std::size_t>(first + c)] = static_cast<std::uint32_t>(tally[c].count);
    }
    shares_[t].read = read && agrees;
  });
  if (!everyShare(&Share::read)) return Status::cannotRead;
  for (std::int64_t c = first; c < end; ++c) {
    Cell& cell = cells_[static_cast<std::size_t>(c)];
    for (int t = 0; t < threads_; ++t) {
      const Tally& tally = tallies[t * cells + (c - first)];
      cell.count += tally.count;
      cell.lowKey = std::min(cell.lowKey, tally.lowKey);
      cell.highKey = std::max(cell.highKey, tally.highKey);
    }
  }
  // A point that moved between passes shows in its share's totals.
  for (int t = 0; t < threads_; ++t) {
    const std::vector<std::uint32_t>& counts = threadCounts_[static_cast<std::size_t>(t)];
    if (byBucket) {
      std::int64_t ordered = 0;
      for (std::int64_t c = first; c < end; ++c) ordered += counts[static_cast<std::size_t>(c)];
      if (ordered != shares_[t].ordered) return Status::cannotRead;
      continue;
    }
    for (std::size_t p = 0; p < static_cast<std::size_t>(first); ++p) {
      const Cell& parent = cells_[p];
      if (parent.firstChild < first) continue;
      std::int64_t held = 0;
      for (std::int64_t k = 0; k < parent.children; ++k) {
        held += counts[static_cast<std::size_t>(parent.firstChild + k)];
      }
      if (held != counts[p]) return Status::cannotRead;
    }
  }
  return Status::ok;
}

// Splits the X order into leaves of at most leafPlaces_ points (or of one
// X), a round of splits a pass, and numbers them in X order.
Status DiskIndexBuild::splitIntoLeaves() {
  try {
    cells_.assign(static_cast<std::size_t>(buckets_), Cell{});
    threadCounts_.assign(static_cast<std::size_t>(threads_), {});
  } catch (const std::bad_alloc&) {
    return Status::noMemory;
  }
  Status status = tallyRound(0, buckets_, true);
  std::int64_t roundFirst = 0;
  while (status == Status::ok) {
    const auto roundEnd = static_cast<std::int64_t>(cells_.size());
    try {
      for (std::int64_t c = roundFirst; c < roundEnd; ++c) {
        Cell& cell = cells_[static_cast<std::size_t>(c)];
        if (cell.count <= leafPlaces_ || cell.lowKey >= cell.highKey) continue;
        // About four children for every leaf's worth of points.
        const std::uint64_t wanted = static_cast<std::uint64_t>(4 * cell.count / leafPlaces_) + 1;
        const int bits = std::min(kMostSplitBits, static_cast<int>(std::bit_width(wanted)));
        const int span = std::bit_width(cell.highKey - cell.lowKey);
        cell.shift = std::max(0, span - bits);
        cell.children = static_cast<std::int64_t>((cell.highKey - cell.lowKey) >> cell.shift) + 1;
        cell.firstChild = static_cast<std::int64_t>(cells_.size());
        cells_.resize(cells_.size() + static_cast<std::size_t>(cell.children));
      }
    } catch (const std::bad_alloc&) {
      return Status::noMemory;
    }
    if (static_cast<std::int64_t>(cells_.size()) == roundEnd) break;
    roundFirst = roundEnd;
    status = tallyRound(roundEnd, static_cast<std::int64_t>(cells_.size()), false);
  }
  if (status != Status::ok) return status;
  // The leaves in X order: the first buckets in order, a split one's
  // children in its place.
  try {
    cellLeaf_.assign(cells_.size(), -1);
    std::int64_t start = 0;
    std::vector<std::int64_t> pending;
    for (std::int64_t b = buckets_ - 1; b >= 0; --b) pending.push_back(b);
    while (!pending.empty()) {
      const std::int64_t c = pending.back();
      pending.pop_back();
      const Cell& cell = cells_[static_cast<std::size_t>(c)];
      if (cell.firstChild >= 0) {
        for (std::int64_t k = cell.children - 1; k >= 0; --k)
          pending.push_back(cell.firstChild + k);
        continue;
      }
      cellLeaf_[static_cast<std::size_t>(c)] = static_cast<std::int64_t>(leafCell_.size());
      leafCell_.push_back(c);
      leafStart_.push_back(start);
      start += cell.count;
    }
    leafStart_.push_back(start);
    bucketEntry_.resize(static_cast<std::size_t>(buckets_));
    for (std::size_t b = 0; b < bucketEntry_.size(); ++b) {
      bucketEntry_[b] = BucketEntry{cellLeaf_[b], mixed(b + 1) | 1};
    }
  } catch (const std::bad_alloc&) {
    return Status::noMemory;
  }
  return Status::ok;
}

// Places the leaves [firstLeaf, endLeaf) into the buffer, each share into
// its rooms, and with `withNan` writes the places of a NaN X to the file.
Status DiskIndexBuild::placeSlab(std::int64_t firstLeaf, std::int64_t endLeaf, bool withNan) {
  const std::int64_t leaves = endLeaf - firstLeaf;
  // cursor[t * leaves + l]: where share t's next point of leaf firstLeaf + l
  // goes; roomEnd the end of that room.
  HeapArray<std::int64_t> cursor;
  HeapArray<std::int64_t> roomEnd;
  HeapArray<Place> nanBlocks;
  if (!cursor.allocate(threads_ * leaves) || !roomEnd.allocate(threads_ * leaves) ||
      (withNan && !nanBlocks.allocate(threads_ * kNanBlock))) {
    return Status::noMemory;
  }
  std::int64_t next = 0;
  for (std::int64_t l = 0; l < leaves; ++l) {
    const auto cell = static_cast<std::size_t>(leafCell_[static_cast<std::size_t>(firstLeaf + l)]);
    for (int t = 0; t < threads_; ++t) {
      cursor[t * leaves + l] = next;
      next += threadCounts_[static_cast<std::size_t>(t)][cell];
      roomEnd[t * leaves + l] = next;
    }
  }
  const UnnamedFile& file = disk_->file();
  team_.run([&](int t) {
    Share& share = shares_[t];
    std::int64_t* to = cursor.data() + t * leaves;
    const std::int64_t* end = roomEnd.data() + t * leaves;
    Place* nan = nanBlocks.data() + t * kNanBlock;
    std::int64_t nanHeld = 0;
    // The NaN places of share t follow those of the shares before it.
    std::int64_t nanPlace = ordered_;
    for (int s = 0; s < t; ++s) nanPlace += shareBegin(s + 1) - shareBegin(s) - shares_[s].ordered;
    auto writeNan = [&] {
      share.written =
          share.written && file.writeAt(nan, nanHeld * static_cast<std::int64_t>(sizeof(Place)),
                                        nanPlace * static_cast<std::int64_t>(sizeof(Place)));
      nanPlace += nanHeld;
      nanHeld = 0;
    };
    std::uint64_t digest = 0;
    bool fits = true;
    bool finite = true;
    const bool read =
        source_.scan(t, shareBegin(t), shareBegin(t + 1), [&](std::int64_t i, double x, double y) {
          // The digest adds a word of the point and its leaf: for a point
          // in an unsplit bucket its number times the bucket's word.
          if (std::isnan(x)) {
            digest += mixed(static_cast<std::uint64_t>(i));
            if (!withNan) return;
            finite = false;
            nan[nanHeld++] = Place{x, y, static_cast<std::uint32_t>(i), 0};
            if (nanHeld == kNanBlock) writeNan();
            return;
          }
          const BucketEntry& bucket = bucketEntry_[static_cast<std::size_t>(bucketOf(x))];
          std::int64_t leaf = bucket.leaf;
          if (leaf >= 0) {
            digest += static_cast<std::uint64_t>(i + 1) * bucket.key;
          } else {
            const std::int64_t c = cellOf(x);
            leaf = c < 0 ? -2 : cellLeaf_[static_cast<std::size_t>(c)];
            digest +=
                mixed((static_cast<std::uint64_t>(i) << 32) ^ static_cast<std::uint64_t>(leaf + 2));
          }
          if (leaf < firstLeaf || leaf >= endLeaf) return;
          std::int64_t& slot = to[leaf - firstLeaf];
          if (slot == end[leaf - firstLeaf]) {
            fits = false;
            return;
          }
          finite = finite && std::isfinite(x) && std::isfinite(y);
          places_[slot++] = Place{x, y, static_cast<std::uint32_t>(i), 0};
        });
    if (withNan && nanHeld > 0) writeNan();
    for (std::int64_t l = 0; l < leaves; ++l) fits = fits && to[l] == end[l];
    // The first slab's pass gives every share's digest; the others must
    // agree with it.
    const bool agrees = !digestsKnown_ || digest == share.digest;
    share.digest = digest;
    share.read = read && fits && agrees;
    share.finite = share.finite && finite;
  });
  digestsKnown_ = true;
  if (!everyShare(&Share::read)) return Status::cannotRead;
  if (!everyShare(&Share::written)) return Status::noMemory;
  return Status::ok;
}

// Cuts the columns and rows of the slab's places and writes them to the
// file. Every column ends with the slab: the next slab's first X lies beyond
// its last, which is all a cut needs.
Status DiskIndexBuild::finishSlab(IndexedTracer& slab) {
  if (!slab.cutColumns(rd_)) return Status::noMemory;
  const std::int64_t columns = slab.columnCount_;
  const std::int64_t filled = slab.orderedCount_;
  if (columns == 0) return Status::ok;
  // A column's rows are found with the spare room when it fits.
  std::int64_t widest = 0;
  for (std::int64_t c = 0; c < columns; ++c) {
    widest = std::max<std::int64_t>(widest, slab.columnBegin_[c + 1] - slab.columnBegin_[c]);
  }
  if (widest > slab.spareSize_) {
    slab.spareSize_ = std::min(widest, IndexedTracer::kLargestSpare);
    slab.sortThreads_ = static_cast<int>(
        std::clamp<std::int64_t>((slab.count_ / 2) / slab.spareSize_, 1, threads_));
    if (!slab.spare_.allocate(slab.sortThreads_ * slab.spareSize_)) return Status::noMemory;
  }
  if (!slab.cutRows(rd_, cyd_)) return Status::noMemory;
  leastY_ = std::min(leastY_, slab.leastY_);
  greatestY_ = std::max(greatestY_, slab.greatestY_);
  // Places and rows move from the buffer's numbering to the file's.
  const auto offset = static_cast<std::uint32_t>(placed_);
  Place* places = slab.places_.data();
  team_.run([&](int t) {
    for (std::int64_t p = filled * t / threads_; p < filled * (t + 1) / threads_; ++p) {
      places[p].xOrder += offset;
    }
  });
  const std::int64_t rows = slab.columnRowBase_[columns];
  std::uint32_t* rowStart = slab.rowStart_.data();
  for (std::int64_t r = 0; r < rows; ++r) rowStart[r] += offset;
  const UnnamedFile& file = disk_->file();
  const auto placeBytes = static_cast<std::int64_t>(sizeof(Place));
  if (!file.writeAt(places, filled * placeBytes, placed_ * placeBytes) ||
      !file.writeAt(rowStart, rows * 4, n_ * placeBytes + rows_ * 4)) {
    return Status::noMemory;
  }
  for (std::int64_t c = 0; c < columns; ++c) {
    slab.columnBegin_[c] += offset;
    slab.columnRowBase_[c] += static_cast<std::uint32_t>(rows_);
  }
  try {
    columns_.push_back(ColumnChunk{columns, std::move(slab.columnBegin_),
                                   std::move(slab.columnStartX_), std::move(slab.columnRowBase_),
                                   std::move(slab.columnRowLow_), std::move(slab.columnRowScale_),
                                   std::move(slab.columnRowHeight_)});
  } catch (const std::bad_alloc&) {
    return Status::noMemory;
  }
  columnCount_ += columns;
  placed_ += filled;
  rows_ += rows;
  return Status::ok;
}

// Builds the slabs in X order, each of as many leaves as the buffer holds.
Status DiskIndexBuild::buildSlabs() {
  if (!places_.allocate(buffer_)) return Status::noMemory;
  IndexedTracer slab;
  slab.rd_ = rd_;
  slab.cyd_ = cyd_;
  slab.team_ = &team_;
  slab.threads_ = threads_;
  const auto leaves = static_cast<std::int64_t>(leafCell_.size());
  HeapArray<std::int64_t> runStart;
  Status status = Status::ok;
  // The first slab's pass also writes the places of a NaN X, so there is
  // one when no point has an X.
  for (std::int64_t leaf = 0; status == Status::ok && (leaf < leaves || leaf == 0);) {
    const std::int64_t begin = leafStart_[static_cast<std::size_t>(leaf)];
    std::int64_t endLeaf = leaf;
    while (endLeaf < leaves &&
           leafStart_[static_cast<std::size_t>(endLeaf + 1)] - begin <= buffer_) {
      ++endLeaf;
    }
    // A leaf larger than the buffer holds one X, which no column may split.
    if (endLeaf == leaf && leaf < leaves) return Status::noMemory;
    status = placeSlab(leaf, endLeaf, leaf == 0);
    if (status != Status::ok) break;
    const std::int64_t runs = endLeaf - leaf;
    if (!runStart.allocate(runs + 1)) return Status::noMemory;
    for (std::int64_t r = 0; r <= runs; ++r) {
      runStart[r] = leafStart_[static_cast<std::size_t>(leaf + r)] - begin;
    }
    slab.places_ = std::move(places_);
    slab.count_ = runStart[runs];
    slab.orderedCount_ = runStart[runs];
    status = slab.sortRunsByX(runStart.data(), runs) ? finishSlab(slab) : Status::noMemory;
    slab.spare_.reset();
    slab.spareCounts_.reset();
    places_ = std::move(slab.places_);
    leaf = std::max<std::int64_t>(endLeaf, 1);
  }
  slab.team_ = nullptr;
  places_.reset();
  return status;
}

// Gathers the columns' tables, maps the file and gives the tracer its
// index.
Status DiskIndexBuild::finishTracer() {
  IndexedTracer& t = tracer_;
  const std::int64_t columns = columnCount_;
  const auto lastRow = static_cast<std::uint32_t>(ordered_);
  const auto placeBytes = static_cast<std::int64_t>(sizeof(Place));
  if (!disk_->file().writeAt(&lastRow, 4, n_ * placeBytes + rows_ * 4) ||
      !t.columnBegin_.allocate(columns + 1) || !t.columnStartX_.allocate(columns) ||
      !t.columnRowBase_.allocate(columns + 1) || !t.columnRowLow_.allocate(columns) ||
      !t.columnRowScale_.allocate(columns) || !t.columnRowHeight_.allocate(columns)) {
    return Status::noMemory;
  }
  std::int64_t at = 0;
  for (ColumnChunk& chunk : columns_) {
    const auto count = static_cast<std::size_t>(chunk.count);
    std::copy_n(chunk.begin.data(), count, t.columnBegin_.data() + at);
    std::copy_n(chunk.startX.data(), count, t.columnStartX_.data() + at);
    std::copy_n(chunk.rowBase.data(), count, t.columnRowBase_.data() + at);
    std::copy_n(chunk.rowLow.data(), count, t.columnRowLow_.data() + at);
    std::copy_n(chunk.rowScale.data(), count, t.columnRowScale_.data() + at);
    std::copy_n(chunk.rowHeight.data(), count, t.columnRowHeight_.data() + at);
    at += chunk.count;
    chunk = ColumnChunk{};
  }
  t.columnBegin_[columns] = static_cast<std::uint32_t>(ordered_);
  t.columnRowBase_[columns] = static_cast<std::uint32_t>(rows_);
  const std::int64_t bytes = n_ * placeBytes + (rows_ + 1) * 4;
  if (!disk_->map(bytes, n_ * placeBytes, settings_.residentBytes)) return Status::noMemory;
  t.rd_ = rd_;
  t.cyd_ = cyd_;
  t.count_ = n_;
  t.orderedCount_ = ordered_;
  t.columnCount_ = columns;
  t.places_.view(reinterpret_cast<const Place*>(disk_->data()), n_);
  t.rowStart_.view(reinterpret_cast<const std::uint32_t*>(disk_->data() + n_ * placeBytes),
                   rows_ + 1);
  t.allFinite_ = everyShare(&Share::finite);
  t.leastY_ = leastY_;
  t.greatestY_ = greatestY_;
  t.disk_ = std::move(disk_);
  t.team_ = &team_;
  t.threads_ = threads_;
  const Status status = t.finishBuild();
  t.team_ = nullptr;
  return status;
}

Status buildOnDisk(IndexedTracer& tracer, PointSource& source, double rd, double cyd,
                   WorkerTeam& team, const DiskIndexSettings& settings) {
  DiskIndexBuild build(tracer, source, rd, cyd, team, settings);
  return build.run();
}

}  // namespace orvidan

// buildOnDisk: the indexed tracer's index built into a file (DiskIndex), for
// a field whose index would not fit in memory. The tracer then answers every
// query as the index built in memory would: the same sweep, bit for bit.
//
// The build holds at most a buffer of `bufferPlaces` places in memory. It
// cuts the X order into slabs that fit and builds them one after another,
// each read from the source by a pass of its own:
//   1. A pass finds the range of X, a second counts the points of each of up
//      to 65,536 buckets of X, and further passes split every bucket that
//      holds more than `leafPlaces` points by the bits of its X (as ordered
//      integer keys), until each holds no more or a single X. These buckets,
//      the leaves, cut the X order into runs; a slab is a run of leaves.
//   2. A slab's pass copies its points into the buffer, every share of the
//      source into the rooms its counts reserved, and each leaf is sorted.
//      The columns and their rows are then cut by the in-memory build's own
//      code, on the buffer, and every column ends with its slab: the next
//      slab's first X lies beyond its last, which is all a cut needs (a
//      column narrower than rd only costs a gather one column more).
//   3. The finished places and rows go to the file; the columns' tables stay
//      in memory. The places of a NaN X go to the file, in file order, from
//      the first slab's pass.
// The file is then mapped, and the tracer's places and rows are views of the
// mapping, which the tracer owns. A file source's pages are dropped from the
// cache once the last slab is read, for the index's sake.
//
// A file source is read once a pass and may change between passes: every
// pass checks that each share's points fall into the same leaves as in the
// pass before (their counts, and a digest of which point went where), so each
// point is placed once, as one pass read it; otherwise the build ends with
// Status::cannotRead.
//
// Threads: the passes and sorts run on the team, as the in-memory build's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "indexed_tracer.h"
#include "orvidan/status.h"
#include "point_source.h"
#include "worker_threads.h"

namespace orvidan {

struct DiskIndexSettings {
  std::vector<std::string> folders;  // where the file may go, in the order tried
  std::int64_t bufferPlaces = 0;     // places held in memory at once, at least 64
  std::int64_t leafPlaces = 0;  // points a leaf holds at most (but for a run of one X), at least 1
  std::int64_t residentBytes = 0;  // the mapping's resident bytes during the sweep, at most
};

// Builds `tracer`'s index of the source's points with rd and cyd in a file,
// as IndexedTracer::build does in memory. Status::noMemory when the file
// cannot be made or written (a full disk), the buffer or the columns' tables
// cannot be had, the file cannot be mapped, or more points share one X than
// the buffer holds; Status::cannotRead and Status::tooManyPoints as build's. REQUIRES: `tracer` is
// fresh; rd and cyd are finite and not negative.
Status buildOnDisk(IndexedTracer& tracer, PointSource& source, double rd, double cyd,
                   WorkerTeam& team, const DiskIndexSettings& settings);

}  // namespace orvidan

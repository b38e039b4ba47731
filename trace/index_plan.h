// planIndex: where a trace keeps its index, and with what memory, from the
// room the process has (memory_room.h) and what each kind of index needs.
//
// In memory the index touches at most about 30 bytes a point (places 24,
// flags 1, rows and the parallel sweep's lists the rest) and maps about 56
// (the gathers' scratch of 8 a point, reserved but barely touched, the
// build's spare room and the column orders); labels add 8 of both. On disk
// it touches the flags, the parallel sweep's lists and logs, the labels, the
// build's buffer (at most 42 bytes a buffered place with its sorting room)
// and the mapping's resident part, and maps the file (26 bytes a point) as
// well. Automatic takes memory when it fits with a margin, else the disk
// with the largest buffer that fits, up to 128 million places (3 GiB of
// them: a larger buffer saves passes over the field but costs the memory the
// on-disk index is there to spare), else nothing.
//
// Pure but for memoryRoom() and getrlimit(RLIMIT_FSIZE).
#pragma once

#include <cstdint>

#include "disk_index_build.h"
#include "memory_room.h"
#include "orvidan/trace.h"

namespace orvidan {

struct IndexPlan {
  enum class Kind { memory, disk, none };
  Kind kind = Kind::memory;
  DiskIndexSettings disk;  // for Kind::disk
};

// The plan for a field of `points` points traced with `options` on
// `threads` threads, in `room`.
IndexPlan planIndex(std::int64_t points, const TraceOptions& options, int threads,
                    const MemoryRoom& room);

// The plan for the room the process has now; an index of a few megabytes
// takes memory without asking.
IndexPlan planIndex(std::int64_t points, const TraceOptions& options, int threads);

}  // namespace orvidan

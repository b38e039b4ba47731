// DiskIndex: the file that holds an indexed tracer's places and rows when
// they would not fit in memory (disk_index_build.h writes it), mapped for
// reading once written, and the thread that keeps the mapping's resident
// pages within a bound.
//
// The mapping is shared and read-only, and the file is never written again
// once mapped, so dropping its resident pages is always safe: a later read
// maps them again from the page cache or the disk. The keeper, a thread that
// sleeps but for a look at /proc/self/statm every few milliseconds, drops
// pages whenever the process's file-backed resident pages have grown by more
// than the bound since the mapping was made: those behind the sweep first
// (below the mark the sweep leaves, which it never reads again), all of them
// when that is not enough. It drops the pages behind the sweep from the page
// cache as well, so that the pages the sweep reads next find memory free
// rather than reclaim it as they come; the kernel drops the rest from its
// cache as memory is needed (inside a memory cgroup as well).
//
// The sweep asks ahead of itself for what it reads next (prefetch), so that
// a worker seldom waits for the disk or a fault: an index larger than the
// page cache is read from the disk at least once more while it is swept.
//
// Ownership: the index owns the file, the mapping and the keeper, and ends
// them in that order's reverse when it goes away. The mapping's memory may
// be read from any thread; prefetch() and the mark from one at a time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "unnamed_file.h"

namespace orvidan {

class DiskIndex {
 public:
  DiskIndex() = default;
  DiskIndex(const DiskIndex&) = delete;
  DiskIndex& operator=(const DiskIndex&) = delete;
  ~DiskIndex();

  // Creates the file in the first of `folders` that can hold `bytes`.
  [[nodiscard]] bool create(std::span<const std::string> folders, std::int64_t bytes) {
    return file_.create(folders, bytes);
  }
  const UnnamedFile& file() const { return file_; }

  // Maps the first `bytes` of the file for reading and starts keeping at
  // most `residentBytes` of it resident; false when the address space cannot
  // be had. The places take the first `placeBytes`, the rows the rest.
  [[nodiscard]] bool map(std::int64_t bytes, std::int64_t placeBytes, std::int64_t residentBytes);
  const unsigned char* data() const { return static_cast<const unsigned char*>(mapping_); }

  // Asks the system to read the bytes [first, end) of the mapping; with
  // `wait`, returns once they are read.
  void prefetch(std::int64_t first, std::int64_t end, bool wait);
  // Marks the places and rows below these bytes as behind the sweep.
  void passed(std::int64_t placeBytes, std::int64_t rowBytes);

  // How far the sweep has asked for its columns to be read: the tracer's
  // mark, so that it asks for each column once.
  std::int64_t prefetchedColumns = 0;

 private:
  void keep();

  UnnamedFile file_;
  void* mapping_ = nullptr;
  std::int64_t mappedBytes_ = 0;
  std::int64_t placeBytes_ = 0;
  std::int64_t residentBytes_ = 0;
  std::atomic<std::int64_t> passedPlaces_{0};
  std::atomic<std::int64_t> passedRows_{0};
  std::thread keeper_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
};

}  // namespace orvidan

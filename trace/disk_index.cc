#include "disk_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "indexed_tracer.h"

namespace orvidan {
namespace {

// How often the keeper looks: at the few GB/s the disk and the page cache
// deliver, a few tens of MB are mapped in between.
constexpr auto kKeeperPeriod = std::chrono::milliseconds(10);

// What the sweep asks to read ahead of itself, and what it waits for at its
// start: the workers of the parallel sweep take a gigabyte or so a second,
// which a start of two keeps from waiting for the disk while the rest comes.
constexpr std::int64_t kPrefetchBytes = std::int64_t{1} << 30;
constexpr std::int64_t kStartBytes = std::int64_t{2} << 30;
// What the keeper drops from the page cache at a time, behind the sweep.
constexpr std::int64_t kForgetStep = std::int64_t{64} << 20;

// The process's file-backed and shared resident pages (the third number of
// /proc/self/statm), or -1 when it cannot be read.
std::int64_t sharedResidentPages() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[256];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return -1;
  text[got] = '\0';
  long long size = 0;
  long long resident = 0;
  long long shared = 0;
  if (std::sscanf(text, "%lld %lld %lld", &size, &resident, &shared) != 3) return -1;
  return shared;
}

std::int64_t pageSize() { return ::sysconf(_SC_PAGESIZE); }

}  // namespace

// Columns are in X order, and so are their places and rows in the file: the
// window from x's column on is a run of each. x is the first centroid of a
// chain, within rd of the leftmost active point, and no gather reaches more
// than rd below that point: the columns wholly below x less twice rd are
// behind the sweep.
void IndexedTracer::prefetchFrom(double x, bool wait) const {
  if (disk_ == nullptr || columnCount_ == 0) return;
  const double* startX = columnStartX_.data();
  auto columnOf = [&](double v) {
    return std::max<std::int64_t>(std::upper_bound(startX, startX + columnCount_, v) - startX - 1,
                                  0);
  };
  const std::int64_t first = columnOf(x);
  const auto placeBytes = static_cast<std::int64_t>(sizeof(Place));
  const std::int64_t rows = count_ * placeBytes;
  const std::int64_t behind = columnOf(x - 2 * boxHalfWidth_);
  disk_->passed(std::int64_t{columnBegin_[behind]} * placeBytes,
                rows + std::int64_t{columnRowBase_[behind]} * 4);
  // The columns whose places lie within the window from the first's, one
  // at least.
  const std::int64_t window = wait ? kStartBytes : kPrefetchBytes;
  const std::uint32_t* begin = columnBegin_.data();
  const std::int64_t reach = std::int64_t{begin[first]} + window / placeBytes;
  const std::int64_t end = std::max<std::int64_t>(
      first + 1, std::upper_bound(begin, begin + columnCount_, reach,
                                  [](std::int64_t place, std::uint32_t b) { return place < b; }) -
                     begin - 1);
  const std::int64_t from = std::max(first, disk_->prefetchedColumns);
  if (from >= end) return;
  disk_->prefetchedColumns = end;
  disk_->prefetch(std::int64_t{begin[from]} * placeBytes, std::int64_t{begin[end]} * placeBytes,
                  wait);
  disk_->prefetch(rows + std::int64_t{columnRowBase_[from]} * 4,
                  rows + std::int64_t{columnRowBase_[end]} * 4, wait);
}

DiskIndex::~DiskIndex() {
  if (keeper_.joinable()) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    wake_.notify_one();
    keeper_.join();
  }
  if (mapping_ != nullptr) ::munmap(mapping_, static_cast<std::size_t>(mappedBytes_));
}

bool DiskIndex::map(std::int64_t bytes, std::int64_t placeBytes, std::int64_t residentBytes) {
  void* mapping = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ, MAP_SHARED,
                         file_.descriptor(), 0);
  if (mapping == MAP_FAILED) return false;
  mapping_ = mapping;
  mappedBytes_ = bytes;
  placeBytes_ = placeBytes;
  residentBytes_ = residentBytes;
  // A mapping within the bound needs no keeping.
  if (bytes <= residentBytes) return true;
  try {
    keeper_ = std::thread([this] { keep(); });
  } catch (const std::system_error&) {
    // Without a keeper the mapping stays resident as far as the kernel
    // leaves it: the trace is the same, its memory less bounded.
  }
  return true;
}

void DiskIndex::prefetch(std::int64_t first, std::int64_t end, bool wait) {
  first = first / pageSize() * pageSize();
  end = std::min(end, mappedBytes_);
  if (first >= end) return;
  auto* at = static_cast<unsigned char*>(mapping_);
  if (!wait) {
    ::madvise(at + first, static_cast<std::size_t>(end - first), MADV_WILLNEED);
    return;
  }
  // Waiting is mapping the pages in, a piece at a time, each dropped from
  // the mapping again (not from the page cache) so that the wait costs no
  // resident memory.
  constexpr std::int64_t kPiece = std::int64_t{64} << 20;
  for (std::int64_t from = first; from < end; from += kPiece) {
    const auto bytes = static_cast<std::size_t>(std::min(kPiece, end - from));
    if (::madvise(at + from, bytes, MADV_POPULATE_READ) != 0) {
      ::madvise(at + from, static_cast<std::size_t>(end - from), MADV_WILLNEED);
      return;
    }
    ::madvise(at + from, bytes, MADV_DONTNEED);
  }
}

void DiskIndex::passed(std::int64_t placeBytes, std::int64_t rowBytes) {
  passedPlaces_.store(placeBytes, std::memory_order_relaxed);
  passedRows_.store(rowBytes, std::memory_order_relaxed);
}

void DiskIndex::keep() {
  const std::int64_t base = sharedResidentPages();
  if (base < 0 || pageSize() <= 0) return;
  const std::int64_t bound = residentBytes_ / pageSize();
  auto* mapping = static_cast<unsigned char*>(mapping_);
  auto drop = [&](std::int64_t from, std::int64_t to) {
    from = from / pageSize() * pageSize();
    to = to / pageSize() * pageSize();
    if (to > from) ::madvise(mapping + from, static_cast<std::size_t>(to - from), MADV_DONTNEED);
  };
  // What lies behind the sweep also leaves the page cache, so that what it
  // reads next finds memory free rather than reclaims it on the way.
  std::int64_t forgottenPlaces = 0;
  std::int64_t forgottenRows = placeBytes_;
  auto forget = [&](std::int64_t& forgotten, std::int64_t to) {
    if (to - forgotten < kForgetStep) return;
    ::posix_fadvise(file_.descriptor(), forgotten, to - forgotten, POSIX_FADV_DONTNEED);
    forgotten = to;
  };
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, kKeeperPeriod, [this] { return ending_; })) {
    forget(forgottenPlaces, passedPlaces_.load(std::memory_order_relaxed));
    forget(forgottenRows, passedRows_.load(std::memory_order_relaxed));
    std::int64_t now = sharedResidentPages();
    if (now < 0 || now - base <= bound) continue;
    // What lies behind the sweep first, so that what it reads now stays.
    drop(0, passedPlaces_.load(std::memory_order_relaxed));
    drop(placeBytes_, passedRows_.load(std::memory_order_relaxed));
    now = sharedResidentPages();
    if (now >= 0 && now - base > bound / 2) drop(0, mappedBytes_);
  }
}

}  // namespace orvidan

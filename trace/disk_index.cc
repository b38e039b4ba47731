#include "disk_index.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <system_error>

namespace orvidan {
namespace {

// How often the keeper looks: at the few GB/s the disk and the page cache
// deliver, a few tens of MB are mapped in between.
constexpr auto kKeeperPeriod = std::chrono::milliseconds(10);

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

}  // namespace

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

bool DiskIndex::map(std::int64_t bytes, std::int64_t residentBytes) {
  void* mapping = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ, MAP_SHARED,
                         file_.descriptor(), 0);
  if (mapping == MAP_FAILED) return false;
  mapping_ = mapping;
  mappedBytes_ = bytes;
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

void DiskIndex::dropResident() {
  ::madvise(mapping_, static_cast<std::size_t>(mappedBytes_), MADV_DONTNEED);
}

void DiskIndex::keep() {
  const std::int64_t page = ::sysconf(_SC_PAGESIZE);
  const std::int64_t base = sharedResidentPages();
  if (base < 0 || page <= 0) return;
  const std::int64_t bound = residentBytes_ / page;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!wake_.wait_for(lock, kKeeperPeriod, [this] { return ending_; })) {
    const std::int64_t now = sharedResidentPages();
    if (now >= 0 && now - base > bound) dropResident();
  }
}

}  // namespace orvidan

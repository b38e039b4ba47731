#include "index_plan.h"

#include <sys/resource.h>

#include <algorithm>
#include <string>

#include "unnamed_file.h"

namespace orvidan {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

// Bytes a point of the index in memory: touched, and mapped.
constexpr std::int64_t kMemoryTouched = 30;
constexpr std::int64_t kMemoryMapped = 56;
constexpr std::int64_t kLabelBytes = 8;
// Bytes a point on disk: the flags and the parallel sweep's lists and logs
// touched; the gathers' scratch mapped as well; the file.
constexpr std::int64_t kDiskTouched = 4;
constexpr std::int64_t kDiskPrivate = 12;
constexpr std::int64_t kFileBytes = 26;
// Bytes a place of the build's buffer, with its sorting room.
constexpr std::int64_t kBufferPlaceBytes = 42;
// 3 GiB of places: a uniform field's build then touches about 3.3 GB.
constexpr std::int64_t kMostBufferPlaces = std::int64_t{128} << 20;
constexpr std::int64_t kLeastBufferPlaces = std::int64_t{1} << 16;
constexpr std::int64_t kLeafPlaces = 65536;
// The threads' stacks, arenas and read buffers, and the rest of the process:
// touched, and mapped (a stack and part of a malloc arena for every thread).
constexpr std::int64_t kFixedTouched = 16 * kMiB;
constexpr std::int64_t kFixedMapped = 64 * kMiB;
constexpr std::int64_t kThreadMapped = 24 * kMiB;
// Indexes below this take memory without asking.
constexpr std::int64_t kUnaskedBytes = 32 * kMiB;

// What may be touched: the room less an eighth, for what else the process
// and its cgroup come to hold meanwhile.
std::int64_t usable(std::int64_t room) { return room - room / 8; }

bool fileFits(std::int64_t bytes) {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
         static_cast<std::int64_t>(limit.rlim_cur) >= bytes;
}

}  // namespace

IndexPlan planIndex(std::int64_t points, const TraceOptions& options, int threads,
                    const MemoryRoom& room) {
  IndexPlan plan;
  const std::int64_t labels = options.labels ? kLabelBytes * points : 0;
  const std::int64_t fixedMapped = kFixedMapped + threads * kThreadMapped;
  const std::int64_t touchable = usable(std::min(room.touchable, room.privateData));
  const bool memoryFits = points * kMemoryTouched + labels + kFixedTouched <= touchable &&
                          points * kMemoryMapped + labels + fixedMapped <=
                              std::min(room.addressSpace, room.privateData);
  if (options.index == IndexPlace::memory ||
      (options.index == IndexPlace::automatic && memoryFits)) {
    return plan;
  }
  // The build's buffer while it builds, the sweep's memory after.
  const std::int64_t buffer =
      std::min((touchable - labels - kFixedTouched) / kBufferPlaceBytes, kMostBufferPlaces);
  const std::int64_t sweep = points * kDiskTouched + labels + kFixedTouched;
  plan.disk.folders = temporaryFolders(options.indexFolder != nullptr ? options.indexFolder : "");
  plan.disk.leafPlaces = kLeafPlaces;
  plan.disk.residentBytes = std::clamp(touchable / 16, 8 * kMiB, 256 * kMiB);
  plan.disk.bufferPlaces =
      std::clamp(buffer, kLeastBufferPlaces, std::max(points, kLeastBufferPlaces));
  const bool diskFits =
      buffer >= std::min(points, kLeastBufferPlaces) &&
      sweep + plan.disk.residentBytes <= touchable &&
      points * kDiskPrivate + labels + fixedMapped <= room.privateData &&
      points * (kDiskPrivate + kFileBytes) + labels + fixedMapped <= room.addressSpace &&
      fileFits(points * kFileBytes);
  plan.kind =
      options.index == IndexPlace::disk || diskFits ? IndexPlan::Kind::disk : IndexPlan::Kind::none;
  return plan;
}

IndexPlan planIndex(std::int64_t points, const TraceOptions& options, int threads) {
  if (options.index == IndexPlace::memory ||
      (options.index == IndexPlace::automatic && points * kMemoryTouched <= kUnaskedBytes)) {
    return IndexPlan{};
  }
  return planIndex(points, options, threads, memoryRoom());
}

}  // namespace orvidan

// planIndex: where the index of a field goes in a given room, one case a
// row: memory while it fits, disk with a buffer that fits once it does not
// (labels counted), nothing once not even that fits, whichever limit is the
// short one; and the forced places.
#include "index_plan.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace orvidan {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr std::int64_t kNone = kNoMemoryLimit;

struct PlanCase {
  const char* what;
  std::int64_t points;
  bool labels;
  IndexPlace index;
  MemoryRoom room;
  IndexPlan::Kind want;
};

const PlanCase kCases[] = {
    {"10^8 points in 24 GiB",
     100'000'000,
     false,
     IndexPlace::automatic,
     {24 * kGiB, kNone, kNone},
     IndexPlan::Kind::memory},
    {"10^9 points in 24 GiB",
     1'000'000'000,
     false,
     IndexPlace::automatic,
     {24 * kGiB, kNone, kNone},
     IndexPlan::Kind::disk},
    {"2 x 10^8 points in a cgroup of 2 GiB",
     200'000'000,
     false,
     IndexPlace::automatic,
     {2 * kGiB, kNone, kNone},
     IndexPlan::Kind::disk},
    {"labels that tip the field onto disk",
     100'000'000,
     true,
     IndexPlace::automatic,
     {3400 * kMiB, kNone, kNone},
     IndexPlan::Kind::disk},
    {"the same field without labels",
     100'000'000,
     false,
     IndexPlace::automatic,
     {3600 * kMiB, kNone, kNone},
     IndexPlan::Kind::memory},
    {"not even the flags fit",
     200'000'000,
     false,
     IndexPlace::automatic,
     {600 * kMiB, kNone, kNone},
     IndexPlan::Kind::none},
    {"RLIMIT_AS too small for the mapping",
     10'000'000,
     false,
     IndexPlace::automatic,
     {24 * kGiB, 300 * kMiB, kNone},
     IndexPlan::Kind::none},
    {"RLIMIT_AS that takes the file but not the index in memory",
     100'000'000,
     false,
     IndexPlace::automatic,
     {24 * kGiB, 4500 * kMiB, kNone},
     IndexPlan::Kind::disk},
    {"RLIMIT_DATA, which a mapped file does not count against",
     100'000'000,
     false,
     IndexPlace::automatic,
     {24 * kGiB, kNone, 2 * kGiB},
     IndexPlan::Kind::disk},
    {"memory asked, whatever the room",
     100'000'000,
     false,
     IndexPlace::memory,
     {100 * kMiB, kNone, kNone},
     IndexPlan::Kind::memory},
    {"disk asked, whatever the room",
     1000,
     false,
     IndexPlace::disk,
     {24 * kGiB, kNone, kNone},
     IndexPlan::Kind::disk},
    {"disk asked in no room",
     100'000'000,
     false,
     IndexPlace::disk,
     {0, kNone, kNone},
     IndexPlan::Kind::disk},
};

TEST(IndexPlan, ChoosesByTheRoomAndWhatEachIndexNeeds) {
  for (const PlanCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TraceOptions options;
    options.labels = c.labels;
    options.index = c.index;
    options.indexFolder = "/output/folder";
    const IndexPlan plan = planIndex(c.points, options, 15, c.room);
    EXPECT_EQ(plan.kind, c.want);
    if (plan.kind != IndexPlan::Kind::disk) continue;
    // The file goes beside the output last; the buffer fits the room (but
    // when the disk is asked for in none) and never exceeds the field.
    ASSERT_FALSE(plan.disk.folders.empty());
    EXPECT_EQ(plan.disk.folders.back(), "/output/folder");
    EXPECT_GE(plan.disk.bufferPlaces, std::min<std::int64_t>(c.points, 65536));
    EXPECT_LE(plan.disk.bufferPlaces, std::max<std::int64_t>(c.points, 65536));
    if (c.index == IndexPlace::automatic) {
      EXPECT_LE(plan.disk.bufferPlaces * 42, c.room.least());
      EXPECT_LE(plan.disk.bufferPlaces, std::int64_t{128} << 20);
    }
  }
}

// The plan of an index of a few megabytes costs no look at the system.
TEST(IndexPlan, SmallFieldsTakeMemoryUnasked) {
  TraceOptions options;
  EXPECT_EQ(planIndex(1'000'000, options, 1).kind, IndexPlan::Kind::memory);
  options.index = IndexPlace::disk;
  EXPECT_EQ(planIndex(1'000'000, options, 1).kind, IndexPlan::Kind::disk);
}

}  // namespace
}  // namespace orvidan

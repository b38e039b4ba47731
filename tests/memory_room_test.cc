// memoryRoom over trees of fake kernel files (meminfo, the process's cgroups
// and mounts, its limits and status) laid out under a test folder, one case
// a row: every limit alone, cgroup v1 and v2 with their own folder and the
// ones above it, a cgroup namespace, files missing or unreadable. Then once
// on the real files of a child process under RLIMIT_DATA and RLIMIT_AS.
#include "memory_room.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace orvidan {
namespace {

namespace fs = std::filesystem;

// The sanitizers map terabytes of shadow memory, far beyond any limit a
// test could set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
// Clang reports its sanitizers through __has_feature. The expression stands in a branch of its own
// because a compiler without __has_feature could not parse it.
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// One file to create before a row runs. The path must not begin with a slash: joining an absolute
// path to the test folder would drop the folder, and the row would write to the real system.
struct FakeFile {
  const char* path;  // below the fake root
  const char* text;
};

// One row: the files that exist, and the room they must give. `want` lists bytes in the order
// touchable, addressSpace, privateData.
struct RoomCase {
  const char* name;
  std::vector<FakeFile> files;
  MemoryRoom want;
};

// Expected where nothing sets a limit, or the files that would tell are absent. It differs from 0,
// which means a limit that is already used up.
constexpr std::int64_t kNone = kNoMemoryLimit;

// The three figures differ, so reading the wrong line shows up. The expected room is 2000000 kB *
// 1024 = 2048000000 bytes.
const char* const kMeminfo =
    "MemTotal:       24678068 kB\nMemFree:  1000 kB\nMemAvailable:   2000000 kB\n";
// The field before the mount point is the part of the hierarchy that is mounted, here all of it.
// So cgroup /user/run has its files in sys/fs/cgroup/user/run below the fake root.
const char* const kV2Mount =
    "30 1 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n";
// The memory hierarchy comes last, after a tmpfs, a v2 mount and a v1 mount for cpu. Taking the
// first cgroup mount would look in the wrong folder; the option "memory" after the dash tells the
// right one.
const char* const kV1Mounts =
    "22 1 0:20 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n"
    "25 22 0:23 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n"
    "28 22 0:24 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu,cpuacct\n"
    "31 22 0:27 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n";
// Used along with a status file that does show usage: "unlimited" has to stay kNone, not kNone
// less what is mapped.
const char* const kUnlimitedLimits =
    "Limit                     Soft Limit           Hard Limit           Units     \n"
    "Max data size             unlimited            unlimited            bytes     \n"
    "Max address space         unlimited            unlimited            bytes     \n";

// The numbers are chosen so that a wrong source gives a wrong result. In the first v2 row usage is
// 400000 - 60000 = 340000, leaving 660000. With the tighter parent, the own level leaves 600000
// and the parent 50000, so 50000 wins. The v1 job must use total_inactive_file (1000), not
// inactive_file (999999).
std::vector<RoomCase> cases() {
  // In the container row the mount's root /docker/c1 is taken off the process's cgroup path, so
  // the files lie directly in the mount folder. In the row after it, \040 is mountinfo's octal
  // escape for a space. In the rlimit row, 100000 kB is 102400000 bytes, leaving 897600000 of
  // address space; VmPeak must not be used in its place.
  return {
      {"no file at all", {}, {kNone, kNone, kNone}},
      {"MemAvailable alone", {{"proc/meminfo", kMeminfo}}, {2000000LL * 1024, kNone, kNone}},
      {"a meminfo without MemAvailable",
       {{"proc/meminfo", "MemTotal: 100 kB\nMemFree: 50 kB\n"}},
       {kNone, kNone, kNone}},
      {"cgroup v2: the process's own limit less its usage, inactive file pages not counted",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/user/run\n"},
        {"sys/fs/cgroup/user/run/memory.max", "1000000\n"},
        {"sys/fs/cgroup/user/run/memory.current", "400000\n"},
        {"sys/fs/cgroup/user/run/memory.stat", "anon 300000\nfile 100000\ninactive_file 60000\n"},
        {"sys/fs/cgroup/user/memory.max", "max\n"},
        {"sys/fs/cgroup/user/memory.current", "900000000\n"}},
       {1000000 - 340000, kNone, kNone}},
      {"cgroup v2: a parent's limit tighter than the process's own",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/user/run\n"},
        {"sys/fs/cgroup/user/run/memory.max", "1000000\n"},
        {"sys/fs/cgroup/user/run/memory.current", "400000\n"},
        {"sys/fs/cgroup/user/memory.max", "500000\n"},
        {"sys/fs/cgroup/user/memory.current", "450000\n"}},
       {50000, kNone, kNone}},
      {"cgroup v2: usage beyond the limit leaves nothing",
       {{"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/job\n"},
        {"sys/fs/cgroup/job/memory.max", "1000\n"},
        {"sys/fs/cgroup/job/memory.current", "5000\n"}},
       {0, kNone, kNone}},
      {"cgroup v2: a limit whose usage cannot be read counts as reached",
       {{"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/job\n"},
        {"sys/fs/cgroup/job/memory.max", "1000\n"}},
       {0, kNone, kNone}},
      {"cgroup v2 in a namespace: the process's cgroup is the mount's root",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/mountinfo", kV2Mount},
        {"proc/self/cgroup", "0::/\n"},
        {"sys/fs/cgroup/memory.max", "300000\n"},
        {"sys/fs/cgroup/memory.current", "100000\n"}},
       {200000, kNone, kNone}},
      {"cgroup v1: the memory hierarchy among others, the unlimited levels above",
       {{"proc/meminfo", kMeminfo},
        {"proc/self/mountinfo", kV1Mounts},
        {"proc/self/cgroup", "9:cpu,cpuacct:/\n4:memory:/api/job\n0::/\n"},
        {"sys/fs/cgroup/memory/api/job/memory.limit_in_bytes", "2147483648\n"},
        {"sys/fs/cgroup/memory/api/job/memory.usage_in_bytes", "1073741824\n"},
        {"sys/fs/cgroup/memory/api/job/memory.stat",
         "cache 600\ninactive_file 999999\ntotal_inactive_file 1000\n"},
        {"sys/fs/cgroup/memory/api/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/api/memory.usage_in_bytes", "5000000000\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", "6000000000\n"},
        // The v2 hierarchy of a hybrid system has no memory controller.
        {"sys/fs/cgroup/unified/cgroup.controllers", "\n"}},
       {2147483648LL - 1073741824LL + 1000, kNone, kNone}},
      {"cgroup v1 of a container: the mount shows the container's cgroup as its root",
       {{"proc/self/mountinfo",
         "31 22 0:27 /docker/c1 /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
        {"proc/self/cgroup", "4:memory:/docker/c1\n"},
        {"sys/fs/cgroup/memory/memory.limit_in_bytes", "104857600\n"},
        {"sys/fs/cgroup/memory/memory.usage_in_bytes", "4857600\n"}},
       {100000000, kNone, kNone}},
      {"cgroup v1 mounted under a name with a space",
       {{"proc/self/mountinfo", "31 22 0:27 / /cg\\040mem rw - cgroup cgroup rw,memory\n"},
        {"proc/self/cgroup", "4:memory:/j\n"},
        {"cg mem/j/memory.limit_in_bytes", "1000\n"},
        {"cg mem/j/memory.usage_in_bytes", "10\n"}},
       {990, kNone, kNone}},
      {"RLIMIT_AS and RLIMIT_DATA less what is mapped",
       {{"proc/self/limits",
         "Limit                     Soft Limit           Hard Limit           Units     \n"
         "Max data size             800000000            unlimited            bytes     \n"
         "Max address space         1000000000           2000000000           bytes     \n"},
        {"proc/self/status",
         "Name:\tx\nVmPeak:\t  999999 kB\nVmSize:\t  100000 kB\nVmData:\t   20000 kB\n"}},
       {kNone, 1000000000 - 102400000, 800000000 - 20480000}},
      {"no rlimit set",
       {{"proc/self/limits", kUnlimitedLimits},
        {"proc/self/status", "VmSize:\t  100000 kB\nVmData:\t   20000 kB\n"}},
       {kNone, kNone, kNone}},
  };
}

TEST(MemoryRoom, ReadsEveryLimitFromTheKernelsFiles) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path base =
      fs::path(::testing::TempDir()) / ("memory_room." + std::to_string(::getpid()));
  for (const RoomCase& c : cases()) {
    SCOPED_TRACE(c.name);
    // Files left by the previous row would count as limits in this one, and several rows depend on
    // a file being absent.
    fs::remove_all(base);
    for (const FakeFile& file : c.files) {
      const fs::path path = base / file.path;
      fs::create_directories(path.parent_path());
      // The temporary stream is closed at the end of this statement, so the text is on file before
      // memoryRoom reads it.
      std::ofstream(path) << file.text;
    }
    // The row without files has created no folder yet; its root should exist and be empty.
    fs::create_directories(base);
    const MemoryRoom room = memoryRoom(base.string());
    // The checks are EXPECT, not ASSERT, so a failing row neither hides the later ones nor skips
    // the final removal.
    EXPECT_EQ(room.touchable, c.want.touchable);
    EXPECT_EQ(room.addressSpace, c.want.addressSpace);
    EXPECT_EQ(room.privateData, c.want.privateData);
    EXPECT_EQ(room.least(), std::min({c.want.touchable, c.want.addressSpace, c.want.privateData}));
  }
  fs::remove_all(base);
}

// The real files, in a child that lowers its own limits: the room under
// each is the limit less what the process already maps, so a little below.
TEST(MemoryRoom, SeesTheProcesssOwnLimits) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory is beyond any limit to set";
  // Both limits have to lie well above what the process already maps, or the child could not
  // allocate while reading its files.
  constexpr rlim_t kData = rlim_t{3} << 30;
  constexpr rlim_t kAddress = rlim_t{40} << 30;
  // Limits belong to a process, and an unprivileged one cannot raise a hard limit again. Lowering
  // them in a child leaves the other tests as they were.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit data{kData, kData};
    const rlimit address{kAddress, kAddress};
    // Exit code 2 tells a limit that could not be set from a wrong room, which gives 1. The child
    // reports by exit code because a failed expectation recorded in it would not reach the parent.
    if (::setrlimit(RLIMIT_DATA, &data) != 0 || ::setrlimit(RLIMIT_AS, &address) != 0) _exit(2);
    const MemoryRoom room = memoryRoom();
    // The comparisons with the limits are strict because a running process has something mapped.
    // The last one requires that the real files gave some figure for touchable memory.
    const bool below =
        room.privateData > 0 && room.privateData < static_cast<std::int64_t>(kData) &&
        room.addressSpace > 0 && room.addressSpace < static_cast<std::int64_t>(kAddress) &&
        room.touchable > 0 && room.touchable < kNoMemoryLimit;
    // _exit skips the exit handlers and the flushing of output buffers copied from the parent,
    // which could otherwise print twice.
    _exit(below ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code means something only after a normal exit; a child killed by a signal fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace orvidan

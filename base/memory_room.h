// memoryRoom: how much more memory the process may use before the system
// refuses it or kills the process, read from the files the kernel keeps
// about it. The library asks before it allocates an index, so that a field
// too large for memory is traced from disk, or refused with a message,
// instead of being killed by the kernel halfway through.
//
// Four limits, each of which the process must stay within:
//   - MemAvailable of /proc/meminfo: what the machine can give without
//     swapping, the page cache it can drop included;
//   - every memory cgroup from the process's own up to the root of its
//     hierarchy (cgroup v2 memory.max, v1 memory.limit_in_bytes), found
//     through /proc/self/cgroup and /proc/self/mountinfo: its limit less its
//     usage (memory.current, memory.usage_in_bytes), the usage counted
//     without the inactive file pages (memory.stat), which the kernel
//     reclaims before it would kill anything;
//   - RLIMIT_AS (/proc/self/limits) less the address space in use (VmSize of
//     /proc/self/status), which every mapping counts against;
//   - RLIMIT_DATA less the private writable memory in use (VmData).
// A limit whose files are missing or unreadable counts as none. The files
// are read with the plain system calls, not through the table of
// system_calls.h, whose fakes serve a run's own files.
//
// Pure but for reading those files; safe on any thread.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace orvidan {

inline constexpr std::int64_t kNoMemoryLimit = std::numeric_limits<std::int64_t>::max();

struct MemoryRoom {
  // Bytes the process may still touch: the least of MemAvailable and the
  // room of every memory cgroup above it.
  std::int64_t touchable = kNoMemoryLimit;
  // Bytes of address space it may still map (RLIMIT_AS).
  std::int64_t addressSpace = kNoMemoryLimit;
  // Bytes of private writable memory it may still map (RLIMIT_DATA).
  std::int64_t privateData = kNoMemoryLimit;

  // The least of the three: what an allocation of fresh private memory may
  // take.
  std::int64_t least() const;
};

// The room of the calling process. `root`, when not empty, is put before
// every path read (/proc/... becomes ROOT/proc/...): a tree of fake files
// for the tests.
MemoryRoom memoryRoom(const std::string& root = {});

}  // namespace orvidan

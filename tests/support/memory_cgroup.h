// MemoryCgroup: a child of the calling process's own memory cgroup (cgroup
// v1 or v2, found through /proc/self/cgroup), made with a memory limit, for
// the tests and benchmarks that run a program as a container with a memory
// limit would. Removed when it goes away, once the processes put in it have
// ended. Needs nothing but the standard library and the system.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace orvidan::testing {

// A child of the process's own memory cgroup, for as long as it lives, or
// the reason the machine does not allow one.
class MemoryCgroup {
 public:
  explicit MemoryCgroup(long long limitBytes) {
    std::ifstream cgroups("/proc/self/cgroup");
    std::string line;
    std::string v1;
    std::string v2;
    while (std::getline(cgroups, line)) {
      if (line.compare(0, 3, "0::") == 0) v2 = line.substr(3);
      const std::size_t memory = line.find(":memory:");
      if (memory != std::string::npos) v1 = line.substr(memory + 8);
    }
    const bool hasV1 = !v1.empty() && ::access("/sys/fs/cgroup/memory", F_OK) == 0;
    const std::string parent =
        hasV1 ? "/sys/fs/cgroup/memory" + (v1 == "/" ? "" : v1) : "/sys/fs/cgroup" + v2;
    static int made = 0;
    folder_ = parent + "/orvidan-test-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
    if (!hasV1 && v2.empty()) {
      reason_ = "no memory cgroup in /proc/self/cgroup";
    } else if (::mkdir(folder_.c_str(), 0755) != 0) {
      reason_ = "cannot make a cgroup in " + parent;
      folder_.clear();
    } else if (!write(hasV1 ? "memory.limit_in_bytes" : "memory.max", limitBytes)) {
      reason_ = "cannot limit the memory of a cgroup in " + parent;
    }
    v1_ = hasV1;
  }
  MemoryCgroup(const MemoryCgroup&) = delete;
  MemoryCgroup& operator=(const MemoryCgroup&) = delete;
  ~MemoryCgroup() {
    if (!folder_.empty()) ::rmdir(folder_.c_str());
  }

  bool usable() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }
  const std::string& folder() const { return folder_; }
  // The most memory the cgroup has held (its processes' and their page
  // cache), or -1 when the kernel does not tell.
  long long peakBytes() const {
    std::ifstream peak(folder_ + (v1_ ? "/memory.max_usage_in_bytes" : "/memory.peak"));
    long long value = -1;
    peak >> value;
    return value;
  }
  // Processes the kernel killed in the cgroup for want of memory.
  long long oomKills() const {
    std::ifstream events(folder_ + (v1_ ? "/memory.oom_control" : "/memory.events"));
    std::string word;
    long long value = 0;
    while (events >> word) {
      if (word == "oom_kill" && events >> value) return value;
    }
    return 0;
  }

 private:
  bool write(const char* file, long long value) const {
    std::ofstream out(folder_ + "/" + file);
    out << value << std::flush;
    return static_cast<bool>(out);
  }

  std::string folder_;
  std::string reason_;
  bool v1_ = false;
};

}  // namespace orvidan::testing

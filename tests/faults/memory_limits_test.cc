// Whole-program runs under the limits that a container or a shell puts on
// memory: a memory cgroup of the test's own (where the machine lets it make
// one), RLIMIT_DATA and RLIMIT_AS. A field whose index does not fit is traced
// on disk, to the same records and lines as a free run; one whose index does
// not fit even so ends with the allocation message; no run is killed by the
// kernel, and none leaves its index behind, whatever signal ends it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "expected_output.h"
#include "point_record.h"
#include "program_run.h"

namespace orvidan::testing {
namespace {

// What a run is given beyond its arguments.
struct Surroundings {
  std::string cgroup;     // a cgroup folder to run in, or none
  long long data = 0;     // RLIMIT_DATA, 0 for none
  long long space = 0;    // RLIMIT_AS, 0 for none
  std::string temporary;  // TMPDIR
};

// A running orvidan, its standard output going to a file.
class RunningProgram {
 public:
  RunningProgram(const std::vector<std::string>& args, const std::string& workdir,
                 const Surroundings& surroundings)
      : outPath_(workdir + "/stdout.txt") {
    child_ = ::fork();
    if (child_ != 0) return;
    const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::chdir(workdir.c_str()) != 0) _exit(120);
    if (!surroundings.cgroup.empty()) {
      std::ofstream(surroundings.cgroup + "/cgroup.procs") << ::getpid() << std::flush;
    }
    if (surroundings.data > 0) {
      const rlimit limit{static_cast<rlim_t>(surroundings.data), RLIM_INFINITY};
      ::setrlimit(RLIMIT_DATA, &limit);
    }
    if (surroundings.space > 0) {
      const rlimit limit{static_cast<rlim_t>(surroundings.space), RLIM_INFINITY};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (!surroundings.temporary.empty()) ::setenv("TMPDIR", surroundings.temporary.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(ORVIDAN_PROGRAM)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(ORVIDAN_PROGRAM, argv.data());
    _exit(127);
  }
  pid_t pid() const { return child_; }
  // Waits for the run; its output, and its status (-1 when a signal ended
  // it, that signal in `signal`).
  ProgramResult wait(int* signal = nullptr) {
    int status = 0;
    ::waitpid(child_, &status, 0);
    ProgramResult result;
    result.out = readFile(outPath_);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
  }

 private:
  std::string outPath_;
  pid_t child_ = -1;
};

// Whether the process `pid` holds a file without a name in `folder`: the
// index on disk, as /proc shows it.
bool holdsUnnamedFileIn(pid_t pid, const std::string& folder) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* listing = ::opendir(fds.c_str());
  if (listing == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(listing)) {
    char link[4096];
    const ssize_t length = ::readlink((fds + "/" + entry->d_name).c_str(), link, sizeof link - 1);
    if (length <= 0) continue;
    const std::string target(link, static_cast<std::size_t>(length));
    found = found || (target.compare(0, folder.size() + 2, folder + "/#") == 0 &&
                      target.find("(deleted)") != std::string::npos);
  }
  ::closedir(listing);
  return found;
}

// Waits (a few seconds at most) for the run to hold its index in `folder`.
bool waitForIndexIn(pid_t pid, const std::string& folder) {
  for (int tries = 0; tries < 5000; ++tries) {
    if (holdsUnnamedFileIn(pid, folder)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A child of the test's own memory cgroup, for as long as it lives, or the
// reason the machine does not allow one.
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
    folder_ = parent + "/orvidan-test-" + std::to_string(::getpid());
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

// `points` uniform points of the unit square, from a fixed seed, and the
// radius that gathers about ten of them at cyd 0.2.
std::string writeUniformField(const std::string& path, std::int64_t points) {
  std::ofstream out(path, std::ios::binary);
  std::uint64_t state = 88172645463325252ULL;
  auto unit = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  std::vector<unsigned char> block(65536 * kRecordBytes);
  for (std::int64_t done = 0; done < points;) {
    const std::int64_t records = std::min<std::int64_t>(65536, points - done);
    for (std::int64_t k = 0; k < records; ++k) {
      const double x = unit();
      encodeRecord(x, unit(), block.data() + k * kRecordBytes);
    }
    out.write(reinterpret_cast<const char*>(block.data()), records * kRecordBytes);
    done += records;
  }
  char rd[32];
  std::snprintf(rd, sizeof rd, "%.9g",
                std::sqrt(10 * 0.2 / (3.14159265 * static_cast<double>(points))));
  return rd;
}

class MemoryLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ORVIDAN_SANITIZED) GTEST_SKIP() << "the sanitizers' shadow memory is beyond these limits";
    if (runsUnderMemcheck(ORVIDAN_PROGRAM)) GTEST_SKIP() << "valgrind needs more memory";
    temporary_ = dir_.file("temporary");
    ASSERT_EQ(::mkdir(temporary_.c_str(), 0700), 0);
  }
  // The field of `points` points and the arguments that trace it.
  std::vector<std::string> field(std::int64_t points) {
    const std::string rd = writeUniformField(dir_.file("a.num"), points);
    return {"-fic", "a.num", "-foc", "out.num", "-rd", rd, "-cyd", "0.2"};
  }
  // The heading of a run of `args`, its field of `points` points.
  static std::string heading(const std::vector<std::string>& args, std::int64_t points) {
    char rd[32];
    std::snprintf(rd, sizeof rd, "%f", std::stod(args[5]));
    return tracingHeading("a.num", "out.num", rd, "0.200000") + sizeAndCount(points * 16, points);
  }
  ProgramResult run(const std::vector<std::string>& args, Surroundings surroundings) {
    surroundings.temporary = temporary_;
    RunningProgram running(args, dir_.path(), surroundings);
    return running.wait();
  }
  std::string output() const { return readFile(dir_.file("out.num")); }

  ScratchDir dir_;
  std::string temporary_;
};

// 3 million points in 64 MiB: the index in memory would take about 90 MB,
// on disk it takes a buffer of what the cgroup leaves and the flags. In
// 16 MiB not even that fits, and the run says so.
TEST_F(MemoryLimitsTest, InAMemoryCgroupTheIndexGoesOnDiskAndNothingIsKilled) {
  const std::vector<std::string> args = field(3'000'000);
  const ProgramResult free = run(args, {});
  ASSERT_EQ(free.status, 0);
  const std::string records = output();
  ::unlink(dir_.file("out.num").c_str());
  {
    MemoryCgroup cgroup(64LL << 20);
    if (!cgroup.usable()) GTEST_SKIP() << cgroup.reason();
    const ProgramResult limited = run(args, Surroundings{cgroup.folder(), 0, 0, {}});
    EXPECT_EQ(limited.status, 0);
    EXPECT_EQ(limited.out, free.out);
    EXPECT_TRUE(output() == records) << "the records differ from the free run's";
    EXPECT_EQ(cgroup.oomKills(), 0);
  }
  ::unlink(dir_.file("out.num").c_str());
  MemoryCgroup small(16LL << 20);
  ASSERT_TRUE(small.usable()) << small.reason();
  const ProgramResult refused = run(args, Surroundings{small.folder(), 0, 0, {}});
  EXPECT_EQ(refused.status, 0);
  EXPECT_EQ(refused.out, heading(args, 3'000'000) + cannotAllocate());
  EXPECT_FALSE(fileExists(dir_.file("out.num")));
  EXPECT_EQ(small.oomKills(), 0);
  EXPECT_TRUE(namesIn(temporary_).empty());
}

// RLIMIT_DATA counts private memory, not a mapped file: under 600 MB the
// index of 10 million points (560 MB mapped in memory with its scratch, and
// the threads' stacks) goes on disk, into TMPDIR, and traces as a free run.
TEST_F(MemoryLimitsTest, UnderRlimitDataTheIndexGoesOnDisk) {
  const std::vector<std::string> args = field(10'000'000);
  const ProgramResult free = run(args, {});
  ASSERT_EQ(free.status, 0);
  const std::string records = output();
  ::unlink(dir_.file("out.num").c_str());
  Surroundings limited;
  limited.data = 600LL << 20;
  limited.temporary = temporary_;
  RunningProgram running(args, dir_.path(), limited);
  EXPECT_TRUE(waitForIndexIn(running.pid(), temporary_)) << "no index in " << temporary_;
  const ProgramResult result = running.wait();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, free.out);
  EXPECT_TRUE(output() == records) << "the records differ from the free run's";
  EXPECT_TRUE(namesIn(temporary_).empty());
}

// Whatever signal ends a run while it holds its index on disk, nothing of
// the index is left in the folder.
TEST_F(MemoryLimitsTest, ASignalLeavesNoIndexBehind) {
  const std::vector<std::string> args = field(10'000'000);
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    Surroundings limited;
    limited.data = 600LL << 20;
    limited.temporary = temporary_;
    RunningProgram running(args, dir_.path(), limited);
    ASSERT_TRUE(waitForIndexIn(running.pid(), temporary_));
    ::kill(running.pid(), signal);
    int ended = 0;
    running.wait(&ended);
    EXPECT_EQ(ended, signal);
    EXPECT_TRUE(namesIn(temporary_).empty());
  }
}

// Under an address-space limit too small for the index in memory and for
// its file's mapping alike, the run ends with the allocation message.
TEST_F(MemoryLimitsTest, UnderRlimitAsTooSmallForTheIndexTheRunSaysSo) {
  const std::vector<std::string> args = field(10'000'000);
  Surroundings limited;
  limited.space = 400LL << 20;
  const ProgramResult result = run(args, limited);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, heading(args, 10'000'000) + cannotAllocate());
  EXPECT_FALSE(fileExists(dir_.file("out.num")));
}

}  // namespace
}  // namespace orvidan::testing

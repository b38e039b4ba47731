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
#include "limited_run.h"
#include "program_run.h"

namespace orvidan::testing {
namespace {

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
    RunningProgram running(ORVIDAN_PROGRAM, args, dir_.path(), surroundings);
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
  RunningProgram running(ORVIDAN_PROGRAM, args, dir_.path(), limited);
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
    RunningProgram running(ORVIDAN_PROGRAM, args, dir_.path(), limited);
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

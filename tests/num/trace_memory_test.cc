// orvidan-num trace reads its source from files, not memory: a regular point
// file straight from its records, any other source streamed into temporary
// files. Both give orvidan's records, the point file's warning comes once,
// and under a memory cgroup of the test's own (where the machine allows one)
// the trace goes on disk or ends with the allocation message and status 1,
// never killed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "limited_run.h"
#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::Point;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::writeFile;

class TraceMemory : public NumRunTest {
 protected:
  // orvidan's records of `field` at `rd`.
  std::string orvidansRecords(const std::string& field, const std::string& rd) {
    const ProgramResult theirs = runProgram(
        ORVIDAN_PROGRAM, {"-fic", field, "-foc", "theirs.num", "-rd", rd}, scratch.path());
    EXPECT_EQ(theirs.status, 0);
    return readFile(scratch.file("theirs.num"));
  }
};

TEST_F(TraceMemory, StraightAndStreamedSourcesGiveOrvidansRecords) {
  std::mt19937_64 random(2121);
  std::uniform_real_distribution<double> unit(0.0, 100.0);
  std::vector<Point> field;
  for (int i = 0; i < 80000; ++i) field.emplace_back(unit(random), unit(random));
  const std::string records = encodePoints(field);
  writeFile(scratch.file("field.num"), records + "12345");
  const std::string want = orvidansRecords("field.num", "0.3");
  const std::string warning =
      "orvidan-num: Varovani: soubor 'field.num' konci 5 byty, ktere netvori cely zaznam; "
      "vynechavaji se\n";

  // Straight from the file.
  const ProgramResult straight = run({"trace", "field.num", "straight.num", "--rd", "0.3"});
  ASSERT_EQ(straight.status, 0) << straight.err;
  EXPECT_TRUE(readFile(scratch.file("straight.num")) == want);
  EXPECT_EQ(straight.err.rfind(warning, 0), 0u) << straight.err;
  EXPECT_EQ(straight.err.find(warning, 1), std::string::npos) << straight.err;

  // Through a pipe, which is streamed, and as text.
  const std::string pipe = scratch.file("pipe.num");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread feeder([&] { writeFile(pipe, records); });
  const ProgramResult streamed = run({"trace", "pipe.num", "streamed.num", "--rd", "0.3"});
  feeder.join();
  ASSERT_EQ(streamed.status, 0) << streamed.err;
  EXPECT_TRUE(readFile(scratch.file("streamed.num")) == want);
  ASSERT_EQ(run({"export", "field.num", "field.txt"}).status, 0);
  const ProgramResult text = run({"trace", "field.txt", "text.num", "--rd", "0.3"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(readFile(scratch.file("text.num")) == want);

  // The same summary every way.
  EXPECT_EQ(streamed.err, straight.err.substr(warning.size()));
  EXPECT_EQ(text.err, streamed.err);
}

// 3 million points: in 64 MiB the index goes on disk, in 16 MiB not even
// that fits.
TEST_F(TraceMemory, InAMemoryCgroupTheTraceGoesOnDiskOrSaysSo) {
  if (ORVIDAN_SANITIZED) GTEST_SKIP() << "the sanitizers' shadow memory is beyond the limit";
  if (orvidan::testing::runsUnderMemcheck(ORVIDAN_NUM_PROGRAM)) {
    GTEST_SKIP() << "valgrind needs more memory";
  }
  const std::string rd = orvidan::testing::writeUniformField(scratch.file("a.num"), 3'000'000);
  const std::string want = orvidansRecords("a.num", rd);
  const std::vector<std::string> args = {"trace", "a.num", "traced.num", "--rd", rd};
  {
    orvidan::testing::MemoryCgroup cgroup(64LL << 20);
    if (!cgroup.usable()) GTEST_SKIP() << cgroup.reason();
    orvidan::testing::RunningProgram running(ORVIDAN_NUM_PROGRAM, args, scratch.path(),
                                             {cgroup.folder(), 0, 0, {}});
    const ProgramResult result = running.wait();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(readFile(scratch.file("traced.num")) == want);
    EXPECT_EQ(cgroup.oomKills(), 0);
  }
  ::unlink(scratch.file("traced.num").c_str());
  orvidan::testing::MemoryCgroup small(16LL << 20);
  ASSERT_TRUE(small.usable()) << small.reason();
  orvidan::testing::RunningProgram running(ORVIDAN_NUM_PROGRAM, args, scratch.path(),
                                           {small.folder(), 0, 0, {}});
  const ProgramResult refused = running.wait();
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.substr(refused.err.rfind("orvidan-num: ")),
            "orvidan-num: Chyba: nedostatek pameti pro trasovani 3000000 bodu\n");
  EXPECT_FALSE(orvidan::testing::fileExists(scratch.file("traced.num")));
  EXPECT_EQ(small.oomKills(), 0);
}

}  // namespace
}  // namespace orvidan::num

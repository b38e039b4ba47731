// Whole-program tests of faults that come from the program's surroundings
// rather than from its bytes: a file-size limit, a console whose reader has
// gone, a small stack and a second run holding the output. Each compares the
// whole standard output and the output file byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "expected_output.h"
#include "fault_fields.h"
#include "program_run.h"

extern char** environ;

namespace orvidan::testing {
namespace {

// The row traced with rd 0.5 and cyd 1 makes one record per point.
const std::vector<std::string> kRowRun = {"-fic", "a.num", "-rd", "0.5", "-cyd", "1"};

std::string rowHeading() {
  return tracingHeading("a.num", "out.num", "0.500000", "1.000000") + sizeAndCount(80000, 5000);
}

class EnvironmentFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(file("a.num"), encodePoints(row())); }

  // Runs the program through the shell after `limit`, a ulimit command.
  ProgramResult runLimited(const std::string& limit, const std::vector<std::string>& args) {
    std::string script = limit + " && exec \"$0\"";
    for (std::size_t i = 0; i < args.size(); ++i) script += " \"$" + std::to_string(i + 1) + "\"";
    std::vector<std::string> words = {"-c", script, ORVIDAN_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    return runProgram("/bin/sh", words, dir_.path());
  }
  std::string file(const std::string& name) const { return dir_.file(name); }

  ScratchDir dir_;
};

// Under a limit of 1024 bytes the 65th record cannot be written: the run is
// not killed, it reports the failed write, and its statistics and the file
// hold the 64 whole records.
TEST_F(EnvironmentFaultTest, FileSizeLimitIsAFailedWrite) {
  const ProgramResult result = runLimited("ulimit -f 2", kRowRun);
  EXPECT_EQ(result.out, rowHeading() + sweepOpening("a.num", "out.num", "0.000000,4999.000000") +
                            cannotWrite("out.num") + statistics(5000 - 65, 64, 64));
  EXPECT_EQ(result.status, 0);
  const std::vector<Point> points = row();
  EXPECT_EQ(readFile(file("out.num")),
            encodePoints(std::vector<Point>(points.begin(), points.begin() + 64)));
}

// Standard output is a pipe whose reading end is already closed: every
// console line fails, yet the run ends with status 0 and a complete file.
TEST_F(EnvironmentFaultTest, ClosedConsolePipeStillEndsWithStatusZero) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, ends[1]);
  // The run must meet SIGPIPE as a user's shell hands it over, whatever this
  // test's own runner ignores.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const std::string fic = file("a.num");
  const std::string foc = file("out.num");
  std::vector<const char*> argv = {ORVIDAN_PROGRAM, "-fic", fic.c_str(), "-foc", foc.c_str(),
                                   "-rd", "0.5", "-cyd", "1", nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, ORVIDAN_PROGRAM, &actions, &attributes,
                          const_cast<char* const*>(argv.data()), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(readFile(foc), encodePoints(row()));
}

// The whole run fits in 32 KiB of stack: its buffers are on the heap.
TEST_F(EnvironmentFaultTest, RunsInASmallStack) {
  if (ORVIDAN_SANITIZED) GTEST_SKIP() << "the sanitizers' runtime needs a larger stack";
  const ProgramResult result = runLimited("ulimit -s 32", kRowRun);
  EXPECT_EQ(result.out, rowHeading() + sweepOpening("a.num", "out.num", "0.000000,4999.000000") +
                            statistics(0, 5000, 4999));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(file("out.num")), encodePoints(row()));
}

// Another run holds the output: this one cannot have it, says so as for any
// output that cannot be created, and leaves the file as it was.
TEST_F(EnvironmentFaultTest, OutputLockedByAnotherRunIsNotTouched) {
  writeFile(file("out.num"), "the other run's records");
  const int holder = ::open(file("out.num").c_str(), O_WRONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const ProgramResult result = runProgram(ORVIDAN_PROGRAM, kRowRun, dir_.path());
  ::close(holder);
  EXPECT_EQ(result.out, rowHeading() + "Data ze souboru a.num nactena\n" + cannotCreate("out.num"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(file("out.num")), "the other run's records");
}

}  // namespace
}  // namespace orvidan::testing

// Whole-program tests of hostile inputs and outputs: the built program runs in
// a scratch folder on inputs that are no regular point file or are cut short,
// and on outputs that cannot be created or cannot hold the records. Each test
// compares the whole standard output and the files byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "expected_output.h"
#include "fault_fields.h"
#include "program_run.h"

namespace orvidan::testing {
namespace {

std::string workedExampleRun(const std::string& fic, const std::string& foc) {
  return tracingHeading(fic, foc, "1.000000", "0.500000") + sizeAndCount(80, 5) +
         sweepOpening(fic, foc, "0.000000,4.000000") + statistics(1, 2, 1);
}

class ProgramFaultTest : public ::testing::Test {
 protected:
  ProgramResult run(const std::vector<std::string>& args, long long limitBytes = 0) {
    return runProgram(ORVIDAN_PROGRAM, args, dir_.path(), limitBytes);
  }
  std::string file(const std::string& name) const { return dir_.file(name); }

  ScratchDir dir_;
};

TEST_F(ProgramFaultTest, InputThatIsAFolderCannotBeOpened) {
  ASSERT_EQ(::mkdir(file("field").c_str(), 0700), 0);
  const ProgramResult result = run({"-fic", "field"});
  EXPECT_EQ(result.out, tracingHeading("field", "out.num", "0.020000", "0.200000") + cannotOpen());
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(fileExists(file("out.num")));
}

// A pipe has no end to seek to: the size shows as -1, the count as 0, and
// nothing is traced. The test holds the FIFO open for reading and writing, so
// the program's open does not wait for a writer.
TEST_F(ProgramFaultTest, InputThatIsAPipeHasNoSize) {
  ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0600), 0);
  const int holder = ::open(file("pipe").c_str(), O_RDWR);
  ASSERT_GE(holder, 0);
  const ProgramResult result = run({"-fic", "pipe"});
  ::close(holder);
  EXPECT_EQ(result.out,
            tracingHeading("pipe", "out.num", "0.020000", "0.200000") + sizeAndCount(-1, 0));
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(fileExists(file("out.num")));
}

// An output that is a pipe with a reader: the records stream into it. The
// test is the reader, holding the FIFO open for reading and writing, and
// reads the records after the run; they fit in the pipe's buffer.
TEST_F(ProgramFaultTest, OutputThatIsAPipeReceivesTheRecords) {
  writeFile(file("a.num"), encodePoints(kWorkedExample));
  ASSERT_EQ(::mkfifo(file("pipe").c_str(), 0600), 0);
  const int reader = ::open(file("pipe").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ProgramResult result = run({"-fic", "a.num", "-foc", "pipe", "-rd", "1", "-cyd", "0.5"});
  std::string received(64, '\0');
  const ssize_t got = ::read(reader, received.data(), received.size());
  ::close(reader);
  EXPECT_EQ(result.out, workedExampleRun("a.num", "pipe"));
  ASSERT_GE(got, 0);
  received.resize(static_cast<std::size_t>(got));
  EXPECT_EQ(received, encodePoints(kWorkedExampleRecords));
}

TEST_F(ProgramFaultTest, EmptyInputLeavesAnExistingOutputAlone) {
  writeFile(file("empty.num"), "");
  writeFile(file("out.num"), "earlier contents");
  const ProgramResult result = run({"-fic", "empty.num"});
  EXPECT_EQ(result.out,
            tracingHeading("empty.num", "out.num", "0.020000", "0.200000") + sizeAndCount(0, 0));
  EXPECT_EQ(readFile(file("out.num")), "earlier contents");
}

// A copy cut short in the middle of its last record: the whole records are
// traced, the partial one counts only in the size.
TEST_F(ProgramFaultTest, InputEndingMidRecordTracesTheWholeRecords) {
  writeFile(file("cut.num"),
            encodePoints(kWorkedExample) + std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
  const ProgramResult result = run({"-fic", "cut.num", "-rd", "1", "-cyd", "0.5"});
  EXPECT_EQ(result.out,
            tracingHeading("cut.num", "out.num", "1.000000", "0.500000") + sizeAndCount(87, 5) +
                sweepOpening("cut.num", "out.num", "0.000000,4.000000") + statistics(1, 2, 1));
  EXPECT_EQ(readFile(file("out.num")), encodePoints(kWorkedExampleRecords));
}

// Outputs that cannot be created, a folder and a path through a file (the
// program tests cover a missing folder): the error names the output, nothing
// is traced and the statistics are not printed.
TEST_F(ProgramFaultTest, UncreatableOutputsAreNamed) {
  ASSERT_EQ(::mkdir(file("folder").c_str(), 0700), 0);
  writeFile(file("a.num"), encodePoints(kWorkedExample));
  for (const std::string foc : {"folder", "a.num/out.num"}) {
    SCOPED_TRACE(foc);
    const ProgramResult result = run({"-fic", "a.num", "-foc", foc, "-rd", "1", "-cyd", "0.5"});
    EXPECT_EQ(result.out, tracingHeading("a.num", foc, "1.000000", "0.500000") +
                              sizeAndCount(80, 5) + "Data ze souboru a.num nactena\n" +
                              cannotCreate(foc));
    EXPECT_EQ(result.status, 0);
  }
  EXPECT_EQ(readFile(file("a.num")), encodePoints(kWorkedExample));
}

// A full disk under a field of more records than the writer buffers: the
// first write fails, the failure is reported once, and the statistics are
// those of the first record, none written, as if the sweep had stopped there.
TEST_F(ProgramFaultTest, FullDiskReportsNoRecordWritten) {
  writeFile(file("a.num"), encodePoints(row()));
  const ProgramResult result =
      run({"-fic", "a.num", "-foc", "/dev/full", "-rd", "0.5", "-cyd", "1"});
  EXPECT_EQ(result.out, tracingHeading("a.num", "/dev/full", "0.500000", "1.000000") +
                            sizeAndCount(80000, 5000) +
                            sweepOpening("a.num", "/dev/full", "0.000000,4999.000000") +
                            cannotWrite("/dev/full") + statistics(4999, 0, 0));
  EXPECT_EQ(result.status, 0);
}

// The row written to a real file: every record reaches it, across several
// fillings of the writer's buffer.
TEST_F(ProgramFaultTest, ManyRecordsAllReachTheFile) {
  writeFile(file("a.num"), encodePoints(row()));
  const ProgramResult result = run({"-fic", "a.num", "-rd", "0.5", "-cyd", "1"});
  EXPECT_EQ(result.out, tracingHeading("a.num", "out.num", "0.500000", "1.000000") +
                            sizeAndCount(80000, 5000) +
                            sweepOpening("a.num", "out.num", "0.000000,4999.000000") +
                            statistics(0, 5000, 4999));
  EXPECT_EQ(readFile(file("out.num")), encodePoints(row()));
}

// A console that cannot take the messages (standard output on a full device,
// or closed, so that the files opened later get descriptor 1): the run still
// ends with status 0 and the output file holds exactly the records.
TEST_F(ProgramFaultTest, UnwritableConsoleLeavesTheOutputIntact) {
  writeFile(file("a.num"), encodePoints(kWorkedExample));
  for (const std::string redirection : {">/dev/full", ">&-"}) {
    SCOPED_TRACE(redirection);
    const ProgramResult result = runProgram(
        "/bin/sh",
        {"-c", "exec \"$0\" -fic a.num -foc b.num -rd 1 -cyd 0.5 " + redirection, ORVIDAN_PROGRAM},
        dir_.path());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(file("b.num")), encodePoints(kWorkedExampleRecords));
  }
}

// The same file reached by another name: the input is read whole and closed
// before the output is created, so the run completes and the file then holds
// the output.
TEST_F(ProgramFaultTest, OutputThatIsTheInputByAnotherName) {
  writeFile(file("a.num"), encodePoints(kWorkedExample));
  const ProgramResult result = run({"-fic", "a.num", "-foc", "./a.num", "-rd", "1", "-cyd", "0.5"});
  EXPECT_EQ(result.out, workedExampleRun("a.num", "./a.num"));
  EXPECT_EQ(readFile(file("a.num")), encodePoints(kWorkedExampleRecords));
}

// A field larger than the memory the program may have: 8 Mi points need
// 160 MiB of arrays. A small address-space limit makes the allocation fail;
// under AddressSanitizer, which needs a huge address space of its own, a
// per-allocation limit does the same. Memcheck cannot run under such limits.
TEST_F(ProgramFaultTest, FieldLargerThanMemoryCannotBeAllocated) {
  if (runsUnderMemcheck(ORVIDAN_PROGRAM))
    GTEST_SKIP() << "valgrind needs more address space than the limit";
  constexpr long long kPoints = 8LL << 20;
  const int fd = ::open(file("big.num").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, kPoints * 16), 0);
  ::close(fd);
  long long limitBytes = 64LL << 20;
  const char* inherited = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = inherited != nullptr ? inherited : "";
  if (ORVIDAN_SANITIZED) {
    ::setenv("ASAN_OPTIONS",
             (asanOptions + ":allocator_may_return_null=1:max_allocation_size_mb=32").c_str(), 1);
    limitBytes = 0;
  }
  const ProgramResult result = run({"-fic", "big.num"}, limitBytes);
  ::setenv("ASAN_OPTIONS", asanOptions.c_str(), 1);
  EXPECT_EQ(result.out, tracingHeading("big.num", "out.num", "0.020000", "0.200000") +
                            sizeAndCount(kPoints * 16, kPoints) + cannotAllocate());
  EXPECT_EQ(result.status, 0);
  EXPECT_FALSE(fileExists(file("out.num")));
}

}  // namespace
}  // namespace orvidan::testing

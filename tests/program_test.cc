// Whole-program tests: run the built orvidan in a scratch folder and compare
// its standard output and its output file byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "expected_output.h"
#include "program_run.h"

namespace {

using orvidan::testing::Point;

using orvidan::testing::fullScreen;
using orvidan::testing::kBadArguments;
using orvidan::testing::kBanner;
using orvidan::testing::parameterTable;
using orvidan::testing::sizeAndCount;

// With rd 1 and cyd 0.5, the first two points merge into their mean ((0 + 0.5) / 2, (0 + 1) / 2) =
// (0.25, 0.5), and (3, 0) and (4, 0) into (3.5, 0). (3.5, 4) lies between those two in X, but its
// Y difference of 4 scaled by 0.5 is 2, beyond rd, so it stays out of both means and is the one
// point reported as not counted.
const std::vector<Point> kWorkedExample{{0, 0}, {0.5, 1}, {3, 0}, {3.5, 4}, {4, 0}};

// Googletest builds a new fixture for each test, so the tests share no dir_ object. Programs run
// with that folder as their working directory, which is why tests write files through dir_.file()
// yet pass bare names such as "a.num" on the command line.
class OrvidanRun : public ::testing::Test {
 protected:
  // The checks are EXPECT, not ASSERT, because ASSERT cannot be used in a function that returns a
  // value; after a failed check the output is still returned for comparison.
  std::string run(const std::vector<std::string>& args) {
    const orvidan::testing::ProgramResult result =
        orvidan::testing::runProgram(ORVIDAN_PROGRAM, args, dir_.path());
    // Status 0 and an empty standard error are required of refused arguments and failed files too:
    // the program reports its errors on standard output, so only the text tells failure from
    // success.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    return result.out;
  }
  void writePoints(const std::string& name, const std::vector<Point>& points) {
    orvidan::testing::writeFile(dir_.file(name), orvidan::testing::encodePoints(points));
  }
  std::string fileBytes(const std::string& name) {
    return orvidan::testing::readFile(dir_.file(name));
  }
  orvidan::testing::ScratchDir dir_;
};

TEST_F(OrvidanRun, WithoutArgumentsPrintsTheFullHelpScreen) {
  EXPECT_EQ(run({}), fullScreen(parameterTable()));
}

TEST_F(OrvidanRun, ParseErrorPrintsMessagesEmptyLineScreensAndError) {
  // Parsing goes on after the bad value: x.num still reaches the table, while rd shows as 0.000000
  // instead of its default 0.020000.
  EXPECT_EQ(run({"-rd", "abc", "-fic", "x.num"}),
            "Chyba: nespravny typ argumentu >abc<, ocekavan typ double\n\n" +
                fullScreen(parameterTable("x.num", "out.num", "0.000000")) + kBadArguments);
  // A label with nothing after it leaves the defaults in the table.
  EXPECT_EQ(run({"-rd"}), "Chyba: navesti nema argument\n\n" + fullScreen(parameterTable()) +
                              kBadArguments);
}

TEST_F(OrvidanRun, RefusedSettingsPrintScreensAndErrorWithoutLeadingEmptyLine) {
  // These values parse but are refused afterwards, so the table shows them as read: 1e999
  // overflows to inf, and IN.NUM is refused as output although it differs from in.num in case.
  const struct {
    std::vector<std::string> args;
    std::string table;
  } cases[] = {
      {{"-rd", "-0.5"}, parameterTable("in.num", "out.num", "-0.500000")},
      {{"-rd", "0.1", "-cyd", "-1"}, parameterTable("in.num", "out.num", "0.100000", "-1.000000")},
      {{"-foc", "IN.NUM"}, parameterTable("in.num", "IN.NUM")},
      {{"-rd", "1e999"}, parameterTable("in.num", "out.num", "inf")},
      {{"-cyd", "nan"}, parameterTable("in.num", "out.num", "0.020000", "nan")},
      {{"-rd", "-1234567.5"}, parameterTable("in.num", "out.num", "-1234567.500000")},
  };
  for (const auto& c : cases) {
    // The failure label is the second argument, so every case needs at least two.
    EXPECT_EQ(run(c.args), fullScreen(c.table) + kBadArguments) << c.args[1];
  }
}

TEST_F(OrvidanRun, TracesTheWorkedExample) {
  writePoints("a.num", kWorkedExample);
  EXPECT_EQ(run({"-fic", "a.num", "-foc", "b.num", "-rd", "1", "-cyd", "0.5"}),
            kBanner + parameterTable("a.num", "b.num", "1.000000", "0.500000") + sizeAndCount(80, 5) +
                "Data ze souboru a.num nactena\n"
                "Vytvoren soubor b.num\n"
                "X-meze bodoveho pole: 0.000000,4.000000\n"
                "1 bodu nebylo zapocteno\n"
                "Zapsano 2 bodu\n"
                "Nalezeno 1 ostruvku\n");
  // Encoded points are compared as bytes, so the means must be exact, not merely close.
  EXPECT_EQ(fileBytes("b.num"), orvidan::testing::encodePoints({{0.25, 0.5}, {3.5, 0}}));
  struct stat status {};
  ASSERT_EQ(::stat(dir_.file("b.num").c_str(), &status), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner
  // alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Standard output is flushed at the end of every line, also into a pipe: with
// the output file a FIFO that nobody reads yet, the run blocks creating it,
// and by then the lines up to "Data ze souboru ..." must have reached the
// pipe. Only once they have does the test open the FIFO and let the run go on.
TEST_F(OrvidanRun, EachLineReachesAPipeAsItIsPrinted) {
  writePoints("a.num", kWorkedExample);
  const std::string fifo = dir_.file("b.num");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must leave through exec or _exit; returning from here would run the rest of the test
  // in a second process. Status 127 marks a failed chdir or exec and fails the exit check below.
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    if (::chdir(dir_.path().c_str()) == 0) {
      ::execl(ORVIDAN_PROGRAM, ORVIDAN_PROGRAM, "-fic", "a.num", "-foc", "b.num", "-rd", "1",
              "-cyd", "0.5", static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  ::close(out[1]);
  const std::string before = kBanner + parameterTable("a.num", "b.num", "1.000000", "0.500000") +
                             sizeAndCount(80, 5) + "Data ze souboru a.num nactena\n";
  std::string printed;
  char buffer[4096];
  pollfd ready{out[0], POLLIN, 0};
  // The wait only guards against a hang when the lines never come.
  while (printed.size() < before.size() && ::poll(&ready, 1, 30000) == 1) {
    // A read may return only part of the lines, so pieces are collected until the expected length
    // is reached.
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    printed.append(buffer, static_cast<std::size_t>(got));
  }
  // EXPECT lets the test go on after a mismatch, so the FIFO is still opened and the child is
  // released and reaped.
  EXPECT_EQ(printed, before) << "the lines were not there while the run waited";
  // Opening for reading blocks until the child has the FIFO open for writing, which frees both
  // sides.
  const int records = ::open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(records, 0);
  std::string written;
  // Reading ends when the child closes the FIFO. The few lines it still prints fit into the pipe's
  // buffer, so standard output can wait until afterwards.
  for (ssize_t got; (got = ::read(records, buffer, sizeof buffer)) > 0;) {
    written.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(records);
  // End of file comes only when no write end is left open: the parent has closed its copy, and the
  // child's goes when it exits.
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    printed.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(printed, before +
                         "Vytvoren soubor b.num\n"
                         "X-meze bodoveho pole: 0.000000,4.000000\n"
                         "1 bodu nebylo zapocteno\n"
                         "Zapsano 2 bodu\n"
                         "Nalezeno 1 ostruvku\n");
  EXPECT_EQ(written, orvidan::testing::encodePoints({{0.25, 0.5}, {3.5, 0}}));
}

TEST_F(OrvidanRun, OutputReplacesALongerFileAndCanBeTracedAgain) {
  writePoints("in.num", kWorkedExample);
  // The 1000 bytes are longer than the 32 of the result, so a file overwritten without truncation
  // would keep a tail of x.
  orvidan::testing::writeFile(dir_.file("out.num"), std::string(1000, 'x'));
  run({"-rd", "1", "-cyd", "0.5"});
  const std::string traced = fileBytes("out.num");
  EXPECT_EQ(traced, orvidan::testing::encodePoints({{0.25, 0.5}, {3.5, 0}}));
  // With rd 0 the two distinct points cannot merge; each is its own mean, so the output repeats
  // the input.
  EXPECT_EQ(run({"-fic", "out.num", "-foc", "again.num", "-rd", "0"}),
            kBanner + parameterTable("out.num", "again.num", "0.000000") + sizeAndCount(32, 2) +
                "Data ze souboru out.num nactena\n"
                "Vytvoren soubor again.num\n"
                "X-meze bodoveho pole: 0.250000,3.500000\n"
                "0 bodu nebylo zapocteno\n"
                "Zapsano 2 bodu\n"
                "Nalezeno 2 ostruvku\n");
  EXPECT_EQ(fileBytes("again.num"), traced);
}

TEST_F(OrvidanRun, FailedLoadsEndTheRunWithTheLoaderLinesAndLeaveTheOutputAlone) {
  // A point takes 16 bytes, so 15 bytes hold none, and the run ends after the size line.
  orvidan::testing::writeFile(dir_.file("short.num"), std::string(15, '\0'));
  orvidan::testing::writeFile(dir_.file("keep.num"), "kept");
  const std::string heading = kBanner + parameterTable("short.num", "keep.num");
  EXPECT_EQ(run({"-fic", "short.num", "-foc", "keep.num"}), heading + sizeAndCount(15, 0));
  EXPECT_EQ(run({"-fic", "missing.num", "-foc", "keep.num"}),
            kBanner + parameterTable("missing.num", "keep.num") + "Chyba: soubor nelze otevrit\n");
  // The output may be created only after the input has loaded; creating it earlier would empty
  // keep.num.
  EXPECT_EQ(fileBytes("keep.num"), "kept");
}

TEST_F(OrvidanRun, OutputThatCannotBeCreatedIsNamed) {
  writePoints("in.num", kWorkedExample);
  // The input is read before the output is created, so its size and load lines precede the error.
  EXPECT_EQ(run({"-foc", "no/such/dir.num"}),
            kBanner + parameterTable("in.num", "no/such/dir.num") + sizeAndCount(80, 5) +
                "Data ze souboru in.num nactena\n"
                "Chyba: nelze vytvorit soubor no/such/dir.num\n");
}

TEST_F(OrvidanRun, FailedWriteStopsTheSweepAndCountsNothingAsWritten) {
  writePoints("in.num", kWorkedExample);
  // On Linux /dev/full opens normally but every write fails with no space left. The first gather
  // had already taken two of the five points, hence 3 not counted though 0 are written.
  EXPECT_EQ(run({"-foc", "/dev/full", "-rd", "1", "-cyd", "0.5"}),
            kBanner + parameterTable("in.num", "/dev/full", "1.000000", "0.500000") + sizeAndCount(80, 5) +
                "Data ze souboru in.num nactena\n"
                "Vytvoren soubor /dev/full\n"
                "X-meze bodoveho pole: 0.000000,4.000000\n"
                "Chyba: nelze zapsat do souboru /dev/full\n"
                "3 bodu nebylo zapocteno\n"
                "Zapsano 0 bodu\n");
}

TEST_F(OrvidanRun, RestartAtAPointThatGathersNothingReportsTheUntracedInterval) {
  // The NaN makes every distance from the first point NaN, so it gathers not even itself. The
  // reported interval starts at its X plus the default rd, 0 + 0.02, and ends at the largest X, 5.
  // The surplus argument changes nothing.
  writePoints("in.num", {{0, std::nan("")}, {5, 0}});
  EXPECT_EQ(run({"extra"}), kBanner + parameterTable() + sizeAndCount(32, 2) +
                         "Data ze souboru in.num nactena\n"
                         "Vytvoren soubor out.num\n"
                         "X-meze bodoveho pole: 0.000000,5.000000\n"
                         "Interval 0.020000,5.000000 nebyl zohlednen\n"
                         "2 bodu nebylo zapocteno\n"
                         "Zapsano 0 bodu\n"
                         "Nalezeno 1 ostruvku\n");
  EXPECT_EQ(fileBytes("out.num"), "");
}

// Y differences of 2e308 overflow in double but not in double-extended, where
// times cyd they come to 2e8, well within rd: both points make one group.
// Valgrind works out long double in double precision, so not under memcheck.
TEST_F(OrvidanRun, DifferenceBeyondTheDoubleRangeIsGatheredInDoubleExtended) {
  if (orvidan::testing::runsUnderMemcheck(ORVIDAN_PROGRAM))
    GTEST_SKIP() << "valgrind rounds double-extended arithmetic to double";
  writePoints("in.num", {{0, 1e308}, {0, -1e308}});
  // The cyd of 1e-300 prints as 0.000000 because the table shows six decimals.
  EXPECT_EQ(run({"-rd", "1e10", "-cyd", "1e-300"}),
            kBanner + parameterTable("in.num", "out.num", "10000000000.000000", "0.000000") +
                sizeAndCount(32, 2) +
                "Data ze souboru in.num nactena\n"
                "Vytvoren soubor out.num\n"
                "X-meze bodoveho pole: 0.000000,0.000000\n"
                "0 bodu nebylo zapocteno\n"
                "Zapsano 1 bodu\n");
  // The mean of 1e308 and -1e308 is 0, so the single record is two positive zeros, 16 zero bytes.
  EXPECT_EQ(fileBytes("out.num"), std::string(16, '\0'));
}

TEST_F(OrvidanRun, SampleFieldGivesTheCommittedResult) {
  // The sample is copied into the scratch folder so that the run prints its bare name, independent
  // of where the examples are kept.
  orvidan::testing::writeFile(dir_.file("sample.num"),
                              orvidan::testing::readFile(ORVIDAN_EXAMPLES "/sample.num"));
  EXPECT_EQ(run({"-fic", "sample.num", "-foc", "sample-traced.num", "-rd", "0.5", "-cyd", "1"}),
            orvidan::testing::readFile(ORVIDAN_EXAMPLES "/sample-run.expected.txt"));
  EXPECT_EQ(fileBytes("sample-traced.num"),
            orvidan::testing::readFile(ORVIDAN_EXAMPLES "/sample-traced.expected.num"));
}

TEST_F(OrvidanRun, SampleGeneratorReproducesTheCommittedField) {
  const orvidan::testing::ProgramResult result =
      orvidan::testing::runProgram(MAKE_SAMPLE_FIELD, {"made.num"}, dir_.path());
  // ASSERT stops here when the generator fails, before its output is read.
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(fileBytes("made.num"), orvidan::testing::readFile(ORVIDAN_EXAMPLES "/sample.num"));
}

}  // namespace

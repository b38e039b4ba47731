// Whole-program tests of orvidan-num in hostile surroundings: signals while a
// result is written, a file-size limit, a standard output that fails, files
// and folders the user may not write, long names and fields as wide as the
// doubles. Each run's standard error, exit status and folder are compared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::fileExists;
using orvidan::testing::namesIn;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::ScratchDir;
using orvidan::testing::writeFile;

// A field of `count` points with random coordinates.
std::string randomField(std::size_t count) {
  std::mt19937_64 random(4711);
  std::uniform_real_distribution<double> coordinate(-1e6, 1e6);
  std::vector<orvidan::testing::Point> points(count);
  for (auto& point : points) point = {coordinate(random), coordinate(random)};
  return encodePoints(points);
}

// A field whose export takes long enough to be interrupted while it writes.
const std::string& bigFieldPath() {
  static const ScratchDir folder;
  static const std::string path = [] {
    const std::string name = folder.file("big.num");
    writeFile(name, randomField(2000000));
    return name;
  }();
  return path;
}

// The outcome of a run started by startProgram.
struct Ended {
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it, or 0
};

// Starts `command` in `workdir` with standard input /dev/null, standard
// output `outFd` and standard error `errFd`, and the signal dispositions and
// mask a shell gives a command.
pid_t startProgram(const std::vector<std::string>& command, const std::string& workdir, int outFd,
                   int errFd) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::dup2(::open("/dev/null", O_RDONLY), 0);
  ::dup2(outFd, 1);
  ::dup2(errFd, 2);
  if (::chdir(workdir.c_str()) != 0) ::_exit(126);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

// Waits for `child` and collects what it wrote to `errRead`, then closes it.
Ended finishProgram(pid_t child, int errRead) {
  Ended ended;
  char buffer[4096];
  for (ssize_t got; (got = ::read(errRead, buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    ended.err.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(errRead);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  return ended;
}

// Runs orvidan-num with its standard output on `outFd`.
Ended runWithOutput(const std::vector<std::string>& args, const std::string& workdir, int outFd) {
  int errPipe[2];
  if (::pipe(errPipe) != 0) return Ended{};
  std::vector<std::string> command = {ORVIDAN_NUM_PROGRAM};
  command.insert(command.end(), args.begin(), args.end());
  const pid_t child = startProgram(command, workdir, outFd, errPipe[1]);
  ::close(errPipe[1]);
  return finishProgram(child, errPipe[0]);
}

// True once `child` holds a descriptor of a file in `folder` (the result it
// writes, named or not); false when it ends first.
bool waitForFileIn(pid_t child, const std::string& folder) {
  const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < giveUp) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
      const std::string file = std::filesystem::read_symlink(entry.path(), error).string();
      if (!error && file.rfind(folder + "/", 0) == 0) return true;
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG | WNOWAIT) == child) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

struct SignalCase {
  int signal;
  const char* target;  // "kept.txt" exists with "old" before the run
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << strsignal(c.signal) << " while writing " << c.target;
}

class InterruptedExport : public ::testing::TestWithParam<SignalCase> {
 protected:
  ScratchDir scratch;
};

TEST_P(InterruptedExport, LeavesTheFolderAsItWas) {
  if (!ORVIDAN_HAVE_GDAL && std::strstr(GetParam().target, ".txt") == nullptr) {
    GTEST_SKIP() << "a build without GDAL";
  }
  const std::string& input = bigFieldPath();
  writeFile(scratch.file("kept.txt"), "old");
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t child = startProgram({ORVIDAN_NUM_PROGRAM, "export", input, GetParam().target},
                                   scratch.path(), quiet, quiet);
  ::close(quiet);
  const bool writing = waitForFileIn(child, scratch.path());
  ::kill(child, GetParam().signal);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(writing) << "the export ended before it could be interrupted";
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"kept.txt"});
  EXPECT_EQ(readFile(scratch.file("kept.txt")), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedExport,
                         ::testing::Values(SignalCase{SIGINT, "kept.txt"},
                                           SignalCase{SIGTERM, "kept.txt"},
                                           SignalCase{SIGHUP, "kept.txt"},
                                           SignalCase{SIGKILL, "kept.txt"},
                                           SignalCase{SIGINT, "new.txt"},
                                           SignalCase{SIGINT, "new.gpkg"},
                                           SignalCase{SIGTERM, "new.shp"},
                                           SignalCase{SIGHUP, "new.geojson"}));

// A folder to run orvidan-num in, holding "field.num" of 10 000 points, whose
// text is some 370 kB.
class NumSurroundings : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(scratch.file("field.num"), randomField(10000)); }

  ScratchDir scratch;
};

// The words that run orvidan-num with `args` under a file-size limit of a few
// kilobytes.
std::vector<std::string> underSizeLimit(const std::vector<std::string>& args) {
  std::vector<std::string> command = {"/bin/sh", "-c", "ulimit -f 8 && exec \"$0\" \"$@\""};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

TEST_F(NumSurroundings, AWritePastTheFileSizeLimitIsReportedAndLeavesNoFile) {
  writeFile(scratch.file("kept.txt"), "old");
  for (const char* target : {"out.txt", "kept.txt"}) {
    const std::vector<std::string> command =
        underSizeLimit({ORVIDAN_NUM_PROGRAM, "export", "field.num", target});
    const ProgramResult result =
        runProgram(command[0], {command.begin() + 1, command.end()}, scratch.path());
    EXPECT_EQ(result.status, 1) << target;
    EXPECT_EQ(result.err, std::string("orvidan-num: Chyba: nelze zapsat soubor '") + target +
                              "' (prekrocena mez velikosti souboru)\n");
    EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"field.num", "kept.txt"}));
    EXPECT_EQ(readFile(scratch.file("kept.txt")), "old");
  }
}

struct OutputCase {
  std::vector<std::string> args;
  std::string error;  // the message before the reason
};

TEST_F(NumSurroundings, AFailedStandardOutputIsReportedWithItsReason) {
  writeFile(scratch.file("field.txt"), "1 2\n3 4\n");
  const std::string file = "orvidan-num: Chyba: nelze zapsat soubor 'standardni vystup'";
  const std::string printed = "orvidan-num: Chyba: nelze zapsat na standardni vystup";
  const OutputCase cases[] = {
      {{"export", "field.num"}, file},
      {{"import", "field.txt", "-"}, file},
      {{"plot", "field.num", "-o", "-"}, file},
      {{"info", "field.num"}, printed},
      {{"--help"}, printed},
      {{"--version"}, printed},
  };
  for (const OutputCase& c : cases) {
    int closed[2];
    ASSERT_EQ(::pipe(closed), 0);
    ::close(closed[0]);
    const Ended piped = runWithOutput(c.args, scratch.path(), closed[1]);
    ::close(closed[1]);
    EXPECT_EQ(piped.signal, 0) << c.args[0];
    EXPECT_EQ(piped.status, 1) << c.args[0];
    EXPECT_EQ(piped.err, c.error + " (druha strana roury je zavrena)\n");

    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const Ended filled = runWithOutput(c.args, scratch.path(), full);
    ::close(full);
    EXPECT_EQ(filled.status, 1) << c.args[0];
    EXPECT_EQ(filled.err, c.error + " (na disku neni misto)\n");
  }
}

TEST_F(NumSurroundings, ATargetNameOfTheLongestLengthIsWritten) {
  writeFile(scratch.file("field.txt"), "1 2\n");
  const std::string longest = std::string(251, 'n') + ".num";
  const ProgramResult result = runProgram(ORVIDAN_NUM_PROGRAM, {"import", "field.txt", longest},
                                          scratch.path());
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(scratch.file(longest)), encodePoints({{1, 2}}));
  EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"field.num", "field.txt", longest}));
}

// Targets of an unprivileged user. Run as root, the program runs as
// "nobody", for whom the modes of the test's files hold.
struct AccessCase {
  const char* name;
  mode_t fileMode;    // the target's mode before the run; 0: no target
  mode_t folderMode;  // the mode of the target's folder
  bool sizeLimit;     // run under a file-size limit of a few kilobytes
  int status;
  std::string error;  // standard error, with NAME for the target's name
  bool written;       // the target then holds the export
};

void PrintTo(const AccessCase& c, std::ostream* out) { *out << c.name; }

class UserTargets : public NumSurroundings, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(UserTargets, AreWrittenOrRefusedAsTheirModesSay) {
  const AccessCase& c = GetParam();
  const bool root = ::geteuid() == 0;
  if (root && !fileExists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
  const ::mode_t savedMask = ::umask(022);
  const std::string folder = scratch.file("folder");
  const std::string target = folder + "/target.txt";
  std::filesystem::create_directory(folder);
  if (c.fileMode != 0) {
    writeFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), c.fileMode), 0);
  }
  if (root) {
    ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(scratch.file("field.num").c_str(), 0644), 0);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    if (c.fileMode != 0) {
      ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
  }
  ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
  std::vector<std::string> command = {ORVIDAN_NUM_PROGRAM, "export", "field.num", "folder/target.txt"};
  if (root) {
    command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                     "--clear-groups", "--"});
  }
  if (c.sizeLimit) command = underSizeLimit(command);
  const ProgramResult result =
      runProgram(command[0], {command.begin() + 1, command.end()}, scratch.path());
  ::chmod(folder.c_str(), 0755);
  ::umask(savedMask);
  std::string error = c.error;
  if (const std::size_t at = error.find("NAME"); at != std::string::npos) {
    error.replace(at, 4, "folder/target.txt");
  }
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.err, error);
  if (c.written) {
    const ProgramResult expected =
        runProgram(ORVIDAN_NUM_PROGRAM, {"export", "field.num"}, scratch.path());
    EXPECT_TRUE(readFile(target) == expected.out);
  } else if (c.fileMode != 0) {
    EXPECT_EQ(readFile(target), "old");
  }
  const std::set<std::string> names =
      c.fileMode != 0 || c.written ? std::set<std::string>{"target.txt"} : std::set<std::string>{};
  EXPECT_EQ(namesIn(folder), names);
  if (c.fileMode != 0) {
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.fileMode);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UserTargets,
    ::testing::Values(
        AccessCase{"private file", 0600, 0755, false, 0, "", true},
        AccessCase{"read-only file", 0444, 0755, false, 1,
                   "orvidan-num: Chyba: nelze vytvorit soubor 'NAME' (pristup odepren)\n", false},
        AccessCase{"file in a read-only folder", 0664, 0555, false, 0, "", true},
        AccessCase{"file in a read-only folder, past the size limit", 0664, 0555, true, 1,
                   "orvidan-num: Chyba: nelze zapsat soubor 'NAME' (prekrocena mez velikosti "
                   "souboru)\n",
                   false},
        AccessCase{"new file in a read-only folder", 0, 0555, false, 1,
                   "orvidan-num: Chyba: nelze vytvorit soubor 'NAME' (pristup odepren)\n",
                   false}));

// The texts of the labels in an SVG picture, in their order.
std::vector<std::string> labelsOf(const std::string& svg) {
  std::vector<std::string> labels;
  for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) {
    const std::size_t begin = svg.find('>', at) + 1;
    labels.push_back(svg.substr(begin, svg.find('<', begin) - begin));
  }
  return labels;
}

TEST_F(NumSurroundings, AFieldAsWideAsTheDoublesHasAFrameWithRoundTicks) {
  writeFile(scratch.file("wide.num"), encodePoints({{-1e308, -1e308}, {1e308, 1e308}}));
  const ProgramResult wide =
      runProgram(ORVIDAN_NUM_PROGRAM, {"plot", "wide.num", "-o", "wide.svg"}, scratch.path());
  EXPECT_EQ(wide.status, 0);
  EXPECT_EQ(wide.err, "");
  const std::vector<std::string> ticks = {"-1.0e+308", "-5e+307", "0", "5e+307", "1.0e+308"};
  std::vector<std::string> expected = ticks;
  expected.push_back("X");
  expected.insert(expected.end(), ticks.begin(), ticks.end());
  expected.push_back("Y");
  EXPECT_EQ(labelsOf(readFile(scratch.file("wide.svg"))), expected);

  // Random bytes: any doubles at all, the largest finite ones among them.
  std::mt19937_64 random(1234);
  std::vector<orvidan::testing::Point> points = {{-1.7976931348623157e308, 0},
                                                 {1.7976931348623157e308, 0}};
  while (points.size() < 1000) {
    points.emplace_back(std::bit_cast<double>(random()), std::bit_cast<double>(random()));
  }
  writeFile(scratch.file("random.num"), encodePoints(points));
  for (const bool stretch : {false, true}) {
    std::vector<std::string> args = {"plot", "random.num", "-o", "random.svg"};
    if (stretch) args.push_back("--stretch");
    const ProgramResult result = runProgram(ORVIDAN_NUM_PROGRAM, args, scratch.path());
    EXPECT_EQ(result.status, 0);
    const std::string svg = readFile(scratch.file("random.svg"));
    EXPECT_EQ(svg.find("nan"), std::string::npos) << stretch;
    EXPECT_EQ(svg.find("inf"), std::string::npos) << stretch;
    EXPECT_EQ(runProgram(XMLLINT, {"--noout", "random.svg"}, scratch.path()).status, 0);
  }
}

}  // namespace
}  // namespace orvidan::num

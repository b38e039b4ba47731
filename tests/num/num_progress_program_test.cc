// Whole-program tests of orvidan-num's progress line: on a terminal (a
// pseudo-terminal here) it shows the step and ends, erased, before the next
// message; through a pipe standard error holds the messages alone, byte for
// byte. ORVIDAN_NUM_PROGRESS_DELAY_MS=0 lets the line show without a second
// of work.
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::Point;
using orvidan::testing::ProgramResult;
using orvidan::testing::runProgram;
using orvidan::testing::ScratchDir;
using orvidan::testing::writeFile;

constexpr int kPoints = 200000;

// Runs orvidan-num in `workdir` with standard error on a pseudo-terminal
// (standard input and output on /dev/null) and returns what the terminal got.
std::string runOnTerminal(const std::vector<std::string>& args, const std::string& workdir,
                          int& status) {
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    // The bytes as written: no "\r" added before "\n".
    termios modes {};
    if (::tcgetattr(STDERR_FILENO, &modes) == 0) {
      modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      ::tcsetattr(STDERR_FILENO, TCSANOW, &modes);
    }
    const int none = ::open("/dev/null", O_RDWR);
    ::dup2(none, STDIN_FILENO);
    ::dup2(none, STDOUT_FILENO);
    if (::chdir(workdir.c_str()) != 0) ::_exit(126);
    ::setenv("ORVIDAN_NUM_PROGRESS_DELAY_MS", "0", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ORVIDAN_NUM_PROGRAM));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(ORVIDAN_NUM_PROGRAM, argv.data());
    ::_exit(127);
  }
  std::string got;
  if (child < 0) return got;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has closed the terminal
    }
  }
  ::close(terminal);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return got;
}

struct ProgressCase {
  const char* name;
  std::vector<std::string> args;
  const char* step;             // a step the line must show
  const char* never = nullptr;  // a step it must not show
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

class NumProgress : public ::testing::TestWithParam<ProgressCase> {
 protected:
  void SetUp() override {
    std::string text;
    std::vector<Point> points;
    for (int i = 0; i < kPoints; ++i) {
      const double x = 0.5 * i;
      const double y = (i * 37 % 1000) * 0.01;
      text += std::to_string(x) + " " + std::to_string(y) + "\n";
      points.emplace_back(x, y);
    }
    writeFile(scratch.file("field.txt"), text);
    writeFile(scratch.file("bad.txt"), text + "1 zle\n");
    writeFile(scratch.file("field.num"), encodePoints(points));
  }

  ScratchDir scratch;
};

// The terminal gets progress lines, each "\r" then "orvidan-num: STEP N %"
// (or "... N MB") and spaces that cover the line before it, erased by "\r",
// spaces covering the line and "\r"; after the last erasure, exactly what a
// pipe gets.
TEST_P(NumProgress, ShowsOnATerminalAndNeverThroughAPipe) {
  const ProgressCase& c = GetParam();
  ::setenv("ORVIDAN_NUM_PROGRESS_DELAY_MS", "0", 1);
  const ProgramResult piped = runProgram(ORVIDAN_NUM_PROGRAM, c.args, scratch.path());
  ::unsetenv("ORVIDAN_NUM_PROGRESS_DELAY_MS");
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;

  int status = -2;
  const std::string shown = runOnTerminal(c.args, scratch.path(), status);
  EXPECT_EQ(status, piped.status);
  ASSERT_GT(shown.size(), piped.err.size());
  EXPECT_EQ(shown.substr(shown.size() - piped.err.size()), piped.err);
  const std::string progress = shown.substr(0, shown.size() - piped.err.size());
  ASSERT_EQ(progress.front(), '\r');
  ASSERT_EQ(progress.back(), '\r') << progress;
  EXPECT_EQ(progress.find('\n'), std::string::npos) << progress;
  const std::regex line(R"(\rorvidan-num: [a-z ]+ (\s*\d+ %|\d+ MB) *)");
  const std::regex blank(R"(\r *)");
  std::size_t visible = 0;  // the characters of the line on the terminal
  bool stepShown = false;
  for (std::size_t at = 0; at + 1 < progress.size();) {
    const std::size_t next = progress.find('\r', at + 1);
    const std::string one = progress.substr(at, next - at);
    EXPECT_GE(one.size() - 1, visible) << one;
    if (c.never != nullptr) {
      EXPECT_EQ(one.find(std::string(": ") + c.never + " "), std::string::npos) << one;
    }
    if (std::regex_match(one, blank)) {
      visible = 0;
    } else {
      EXPECT_TRUE(std::regex_match(one, line)) << one;
      visible = one.find_last_not_of(' ');
      stepShown = stepShown || one.find(std::string(": ") + c.step + " ") != std::string::npos;
    }
    at = next;
  }
  EXPECT_EQ(visible, 0U) << progress;
  EXPECT_TRUE(stepShown) << progress;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NumProgress,
    ::testing::Values(
        ProgressCase{"import", {"import", "field.txt", "out.num"}, "cteni"},
        ProgressCase{"importFailing", {"import", "bad.txt", "out.num"}, "cteni"},
        ProgressCase{"export", {"export", "field.num", "out.txt"}, "cteni"},
        ProgressCase{"info", {"info", "field.num", "--rd", "1"}, "cteni"},
        ProgressCase{"plot", {"plot", "field.num", "-o", "out.svg"}, "cteni"},
        ProgressCase{"trace", {"trace", "field.txt", "out.num", "--rd", "1"}, "cteni"},
        // One line for the batch: its workers' steps never show.
        ProgressCase{"batch",
                     {"trace", "field.txt", "field.num", "--to", "out", "--rd", "1", "--jobs", "1"},
                     "davka souboru",
                     "cteni"}),
    [](const ::testing::TestParamInfo<ProgressCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace orvidan::num

/*
 * Runs a program as a child process and captures what it prints, and turns points, files and
 * folder trees into values a test can compare. runProgram makes the pipes, builds the command line
 * and forks; the child wires the pipes to its standard streams and executes, while the parent
 * passes data through exchange until both output pipes end, and only then reaps the child. The
 * point functions convert between coordinate pairs and packed records in strings, which readFile
 * and writeFile move to and from disk.
 */
#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "point_record.h"

namespace orvidan::testing {
namespace {

// Feeds `input` to `inputFd` (closing it when all is written, or at once when
// there is nothing to feed) while collecting what arrives on `outFd` and
// `errFd`, so that no pipe can fill up and stall the child. -1 means no input.
void exchange(int inputFd, const std::string& input, int outFd, int errFd, ProgramResult& result) {
  std::size_t fed = 0;
  if (inputFd >= 0 && input.empty()) {
    ::close(inputFd);
    inputFd = -1;
  }
  std::string* sinks[] = {&result.out, &result.err};
  int readers[] = {outFd, errFd};
  while (inputFd >= 0 || readers[0] >= 0 || readers[1] >= 0) {
    // poll skips entries whose descriptor is negative, so a stream set to -1 drops out while its
    // place in the array, and so the index into `sinks`, stays the same.
    pollfd watched[3] = {{readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}, {inputFd, POLLOUT, 0}};
    if (::poll(watched, 3, -1) < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll");
    }
    for (int i = 0; i < 2; ++i) {
      // Tests for any event, not just POLLIN: when the writer has closed an empty pipe, poll may
      // report only POLLHUP, and the read below must still run to see the end.
      if (readers[i] < 0 || watched[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t got = ::read(readers[i], buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        ::close(readers[i]);
        readers[i] = -1;
      }
    }
    if (inputFd >= 0 && watched[2].revents != 0) {
      const ssize_t put = ::write(inputFd, input.data() + fed, input.size() - fed);
      if (put > 0) fed += static_cast<std::size_t>(put);
      // A child that stops reading early closes the pipe: the rest is dropped.
      if (put <= 0 || fed == input.size()) {
        ::close(inputFd);
        inputFd = -1;
      }
    }
  }
}

// The words to execute: the program and its arguments, behind valgrind's
// memcheck when ORVIDAN_MEMCHECK names the program.
std::vector<std::string> commandFor(const std::string& program,
                                    const std::vector<std::string>& args) {
  std::vector<std::string> command;
  if (runsUnderMemcheck(program)) {
    command = {"valgrind", "--quiet", "--error-exitcode=99", "--leak-check=full",
               "--errors-for-leak-kinds=definite,indirect,possible",
               "--show-leak-kinds=definite,indirect,possible", "--num-callers=40",
               "--suppressions=" ORVIDAN_MEMCHECK_SUPPRESSIONS};
  }
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

}  // namespace

bool runsUnderMemcheck(const std::string& program) {
  const char* names = std::getenv("ORVIDAN_MEMCHECK");
  if (names == nullptr) return false;
  const std::string name = std::filesystem::path(program).filename().string();
  // Colons on both sides make only whole names match: "orvidan:orvidan-num" becomes
  // ":orvidan:orvidan-num:", which contains ":orvidan-num:" but not ":num:".
  const std::string list = std::string(":") + names + ":";
  // An empty name would search for "::", which an empty variable produces, hence the separate
  // test.
  return !name.empty() && list.find(":" + name + ":") != std::string::npos;
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workdir, long long limitBytes,
                         const std::optional<std::string>& input) {
  // A child that exits before reading all of its input must not kill the test.
  ::signal(SIGPIPE, SIG_IGN);
  int outPipe[2];
  int errPipe[2];
  // Stays at -1 without input, which exchange takes as nothing to feed.
  int inPipe[2] = {-1, -1};
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe");
  if (input.has_value() && ::pipe(inPipe) != 0) throw std::runtime_error("pipe");
  const std::vector<std::string> command = commandFor(program, args);
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> argv;
    // These pointers lead into the strings of `command`, which must stay unchanged until the exec.
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const int inputFd = input.has_value() ? inPipe[0] : ::open("/dev/null", O_RDONLY);
    ::dup2(inputFd, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    // While the child held this write end itself, its standard input would never end.
    if (input.has_value()) ::close(inPipe[1]);
    if (::chdir(workdir.c_str()) != 0) ::_exit(126);
    // Set after the fork, so it binds the child and not the test process; it carries over the exec
    // and therefore covers valgrind too when that wraps the program.
    if (limitBytes > 0) {
      const rlimit limit{static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // With the parent's copy gone, writing after the child has closed its input fails with EPIPE
  // instead of filling a pipe nobody reads.
  if (input.has_value()) ::close(inPipe[0]);
  ProgramResult result;
  // Must come before waitpid: a child blocked on a full output pipe would never exit.
  exchange(inPipe[1], input.value_or(std::string()), outPipe[0], errPipe[0], result);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp overwrites the six X's in place, so the string has to be writable and holds the real
  // name afterwards.
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/orvidan-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string encodePoints(const std::vector<Point>& points) {
  std::string bytes(points.size() * kRecordBytes, '\0');
  for (std::size_t i = 0; i < points.size(); ++i) {
    encodeRecord(points[i].first, points[i].second,
                 reinterpret_cast<unsigned char*>(bytes.data()) + i * kRecordBytes);
  }
  return bytes;
}

std::vector<Point> decodePoints(const std::string& bytes) {
  std::vector<Point> points;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  // Stops at the last whole record: 2 * kRecordBytes + 3 bytes give two points, and the last 3
  // bytes are ignored.
  for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    points.emplace_back(decodeCoordinate(data + at + kXOffset),
                        decodeCoordinate(data + at + kYOffset));
  }
  return points;
}

std::string readFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, just like an empty file; fileExists
  // tells them apart.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::map<std::string, std::string> folderState(const std::string& folder) {
  std::map<std::string, std::string> state;
  // Folders are visited as entries too, so an empty one still shows up; links to folders are not
  // followed.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    // Looks at the link itself, not its target, so a dangling link is recorded like any other.
    const auto status = std::filesystem::symlink_status(entry.path());
    if (std::filesystem::is_symlink(status)) {
      state[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (std::filesystem::is_fifo(status)) {
      state[name] = "fifo";
    } else if (std::filesystem::is_regular_file(status)) {
      state[name] = readFile(entry.path().string());
    } else {
      state[name] = "folder";
    }
  }
  return state;
}

bool fileExists(const std::string& path) {
  struct stat status {};
  // Follows links and accepts any kind of entry: a folder counts, a dangling link does not.
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace orvidan::testing

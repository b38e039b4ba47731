// Test support: running a program under the limits a container or a shell
// puts on memory (a memory cgroup of the test's own, memory_cgroup.h,
// RLIMIT_DATA, RLIMIT_AS, a TMPDIR), watching which unnamed files it holds,
// and the uniform field such runs trace.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "memory_cgroup.h"
#include "point_record.h"
#include "program_run.h"

namespace orvidan::testing {

// What a run is given beyond its arguments.
struct Surroundings {
  std::string cgroup;     // a cgroup folder to run in, or none
  long long data = 0;     // RLIMIT_DATA, 0 for none
  long long space = 0;    // RLIMIT_AS, 0 for none
  std::string temporary;  // TMPDIR
};

// A running program, its standard output and error going to files.
class RunningProgram {
 public:
  RunningProgram(const char* program, const std::vector<std::string>& args,
                 const std::string& workdir, const Surroundings& surroundings)
      : outPath_(workdir + "/stdout.txt"), errPath_(workdir + "/stderr.txt") {
    child_ = ::fork();
    if (child_ != 0) return;
    const int out = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0 ||
        ::chdir(workdir.c_str()) != 0) {
      _exit(120);
    }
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
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(program, argv.data());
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
    result.err = readFile(errPath_);
    ::unlink(outPath_.c_str());
    ::unlink(errPath_.c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
  }

 private:
  std::string outPath_;
  std::string errPath_;
  pid_t child_ = -1;
};

// Whether the process `pid` holds a file without a name in `folder`: the
// index on disk, as /proc shows it.
inline bool holdsUnnamedFileIn(pid_t pid, const std::string& folder) {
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
inline bool waitForIndexIn(pid_t pid, const std::string& folder) {
  for (int tries = 0; tries < 5000; ++tries) {
    if (holdsUnnamedFileIn(pid, folder)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// `points` uniform points of the unit square, from a fixed seed, and the
// radius that gathers about ten of them at cyd 0.2.
inline std::string writeUniformField(const std::string& path, std::int64_t points) {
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

}  // namespace orvidan::testing

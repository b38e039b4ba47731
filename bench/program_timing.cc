/*
 * Times a child process from before its fork until wait4 has reaped it, then fills one ProgramRun
 * from the clock, the kernel's usage record and the wait status. bestOfThree repeats runOnce and
 * keeps one run whole, so its time, peak and status belong together.
 */
#include "program_timing.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace orvidan::bench {

ProgramRun runOnce(const std::vector<std::string>& command) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  ProgramRun run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakBytes = usage.ru_maxrss * 1024L;
  // An exec that fails shows as 127, a child killed by a signal as -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ProgramRun bestOfThree(const std::vector<std::string>& command) {
  ProgramRun best = runOnce(command);
  for (int round = 1; round < 3; ++round) {
    const ProgramRun run = runOnce(command);
    if (run.seconds < best.seconds) best = run;
  }
  return best;
}

}  // namespace orvidan::bench

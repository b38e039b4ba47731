/*
 * Forks a child for each run, times it from just before the fork until it has been reaped, and
 * takes its peak memory from the usage the kernel reports at that point. Both bestRun and
 * plainReadProcess go through runProgram, which gets its CPU set from firstCpus. A failed run
 * travels up as negative seconds, and the loops stop at the first one.
 */
#include "program_runs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace orvidan::bench {
namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

cpu_set_t firstCpus(int cpus) {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ::sched_getaffinity(0, sizeof mask, &mask);
  if (cpus == 0) return mask;
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  // Takes set bits in ascending order: a mask of {2, 3, 6} with cpus = 2 gives {2, 3}. Asking for
  // more than the mask holds yields the whole mask.
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) {
      CPU_SET(cpu, &chosen);
      ++taken;
    }
  }
  return chosen;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, int cpus,
                      const std::string& output) {
  std::fflush(stdout);
  // Worked out before the clock starts, so that it adds nothing to the measured time.
  const cpu_set_t mask = firstCpus(cpus);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::sched_setaffinity(0, sizeof mask, &mask);
    const int null = ::open("/dev/null", O_WRONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(null, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  // A failed exec lands here too, through the child's exit code 127.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1.0, 0};
  return {secondsSince(start), usage.ru_maxrss * 1024L};
}

ProgramRun bestRun(const std::string& program, const std::vector<std::string>& args, int cpus,
                   int rounds, const std::string& output) {
  ProgramRun best{1e300, 0};
  for (int round = 0; round < rounds; ++round) {
    const ProgramRun run = runProgram(program, args, cpus, output);
    if (run.seconds < 0.0) return run;
    // The peak kept is the fastest run's, not the largest of the rounds.
    if (run.seconds < best.seconds) best = run;
  }
  return best;
}

double plainReadProcess(const std::string& path) {
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    const ProgramRun run = runProgram("cat", {path}, 0);
    if (run.seconds < 0.0) return run.seconds;
    best = std::min(best, run.seconds);
  }
  return best;
}

}  // namespace orvidan::bench

// program_memory: the peak memory of one run of a program, per point of its
// input: the whole resident set (the kernel's high-water mark) and its
// anonymous part (sampled, see memory_sampler.h). An input that is read
// rather than mapped leaves nothing but the program's own few MiB of file
// pages between the two.
//
// Usage: program_memory POINTS PROGRAM [ARG ...]
// The program's standard output and error go to /dev/null.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "memory_sampler.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: program_memory POINTS PROGRAM [ARG ...]\n");
    return 1;
  }
  const double points = std::atof(argv[1]);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp(argv[2], argv + 2);
    ::_exit(127);
  }
  orvidan::bench::MemorySampler sampler(child);
  int status = 0;
  rusage usage{};
  // The child's status file goes with it when it is reaped: wait for its
  // end first, sample up to then, and reap it after.
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  const long anonymous = sampler.stop();
  ::wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "program_memory: %s failed\n", argv[2]);
    return 1;
  }
  std::printf("peak %.1f bytes a point, ", static_cast<double>(usage.ru_maxrss) * 1024.0 / points);
  if (anonymous > 0) {
    std::printf("anonymous %.1f\n", static_cast<double>(anonymous) / points);
  } else {
    std::printf("anonymous not sampled (the run ended first)\n");
  }
  return 0;
}

// Whole-process runs for the bench tables: a program started on the first
// CPUs of the caller's affinity mask, its wall time and peak memory, and the
// yardstick of every table, one plain read of a file. One thread's.
#pragma once

#include <sched.h>

#include <string>
#include <vector>

namespace orvidan::bench {

struct ProgramRun {
  double seconds = 0.0;  // negative when the program failed
  long peakBytes = 0;
};

// The first `cpus` CPUs of the calling thread's affinity mask, all of them
// for 0.
cpu_set_t firstCpus(int cpus);

// Runs a program once on the first `cpus` CPUs (0: all) with its standard
// output into the file `output` (by default /dev/null) and its standard
// error on /dev/null.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, int cpus,
                      const std::string& output = "/dev/null");

// The best of `rounds` runs; a negative time when the program failed.
ProgramRun bestRun(const std::string& program, const std::vector<std::string>& args, int cpus,
                   int rounds, const std::string& output = "/dev/null");

// One plain read of the file from the page cache, `cat FILE > /dev/null`
// timed as a whole process: the best of three, in seconds (negative when
// cat failed).
double plainReadProcess(const std::string& path);

}  // namespace orvidan::bench

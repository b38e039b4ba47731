// Timing whole programs for the benchmark tables: a run of a program with
// its standard output and error on /dev/null, its wall time, peak resident
// memory (the kernel's maxrss) and exit status, and the best of three.
#pragma once

#include <string>
#include <vector>

namespace orvidan::bench {

struct ProgramRun {
  double seconds = 0.0;
  long peakBytes = 0;
  int status = -1;  // the exit status, or -1 when the program did not exit
};

// Runs command[0] (a path) with its arguments once.
ProgramRun runOnce(const std::vector<std::string>& command);

// The fastest of three runs.
ProgramRun bestOfThree(const std::vector<std::string>& command);

}  // namespace orvidan::bench

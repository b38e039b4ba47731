// The one table of orvidan-num's commands: each command's word, the files and
// options it takes, its lines in the help and its entry point. Each command
// is one file of this folder that defines its CommandSpec; the table lists
// them in the order the help shows them.
#pragma once

#include <span>

#include "command_line.h"

namespace orvidan::num {

struct CommandSpec {
  const char* word;                     // "import", "trace", ...
  int leastFiles;
  int mostFiles;
  std::span<const OptionId> options;    // the options it takes
  const char* help;                     // its lines in the help's list of commands
  // Reports, and returns false, when options it needs together are missing;
  // null when any combination goes.
  bool (*check)(const CommandLine& line);
  // Carries out the parsed command line and returns the exit status: 0 on
  // success, 1 after reporting a failure, in which case no result file has
  // been left behind.
  int (*run)(const CommandLine& line);
};

std::span<const CommandSpec* const> commandTable();

}  // namespace orvidan::num

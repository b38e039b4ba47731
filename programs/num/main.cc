// orvidan-num: imports, exports, summarizes and draws the point files of
// orvidan. Exit status 0 on success, 1 on any failure.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>

#include "command_line.h"
#include "command_table.h"
#include "help_text.h"
#include "messages.h"
#include "process_guards.h"
#include "progress.h"

namespace {

// Carries out the parsed command line and returns its exit status.
int runCommand(const orvidan::num::CommandLine& line) {
  using Ask = orvidan::num::CommandLine::Ask;
  switch (line.ask) {
    case Ask::help:
      orvidan::num::printHelp();
      return 0;
    case Ask::version:
      orvidan::num::printVersion();
      return 0;
    case Ask::command:
      break;
  }
  return line.command->run(line);
}

}  // namespace

int main(int argc, char** argv) {
  orvidan::guardProcess();
  // Text for standard output (help, version, info) is held back until the
  // end in a buffer larger than any of it, so that a failed write is met
  // there with its errno; a terminal keeps its line buffering.
  static char held[1 << 16];
  if (::isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, held, _IOFBF, sizeof held);
  orvidan::num::CommandLine line;
  if (!orvidan::num::parseCommandLine(argc, argv, line)) return 1;
  // The progress line of every step of the command (commandProgress()).
  orvidan::num::Progress progress;
  int status = 1;
  try {
    status = runCommand(line);
  } catch (const std::bad_alloc&) {
    // Only the commands that hold whole tables in memory let this through;
    // their temporary files are gone with their OutputFiles by now.
    orvidan::num::reportError("nedostatek pameti");
    return 1;
  }
  // Text printed on standard output must have arrived; a write that failed
  // earlier (a text longer than the buffer) left no errno to tell.
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  const int errorNumber = flushed ? 0 : errno;
  if (!flushed || std::ferror(stdout) != 0) {
    orvidan::num::reportError("nelze zapsat na standardni vystup (%s)",
                              orvidan::num::describeSystemError(errorNumber));
    return 1;
  }
  return status;
}

// The command line of orvidan-num: the command word, its files and options.
// parseCommandLine only reads the words; the commands open the files.
#pragma once

#include "trace_settings.h"

namespace orvidan::num {

enum class Command { help, version, importText, exportText, info, plot, trace };

// What one run is to do. The file names point into the argument words.
struct CommandLine {
  Command command = Command::help;
  const char* files[2] = {nullptr, nullptr};
  int fileCount = 0;
  const char* picture = nullptr;  // plot's -o file
  bool stretch = false;           // plot's --stretch: each axis to its own scale
  TraceSettings tracing;          // trace's options, and info's and plot's --rd ...
};

// Reads argv[1 ..]: the command word first ("--help", "-h" or "--version" in
// its place, or after it, ask for the help or the version), then its files
// and options in any order; "--" ends the options, and "-" alone is a file.
// Returns false after reporting what is wrong on standard error: no command,
// an unknown command or option, an option of another command, a missing
// option argument, or too few or too many files.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& line);

}  // namespace orvidan::num

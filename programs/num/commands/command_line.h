// The command line of orvidan-num: the command word, its files and options.
// parseCommandLine only reads the words; the commands open the files.
#pragma once

#include "text_columns.h"
#include "trace_settings.h"

namespace orvidan::num {

enum class Command { help, version, importText, exportText, info, plot, trace };

// What one run is to do. The file names and texts point into the argument words.
struct CommandLine {
  Command command = Command::help;
  const char* files[2] = {nullptr, nullptr};
  int fileCount = 0;
  const char* picture = nullptr;  // plot's -o file
  bool stretch = false;           // plot's --stretch: each axis to its own scale
  // import: the columns of a text (--x, --y) and the layer of a GIS source (--layer)
  ColumnChoice xColumn;
  ColumnChoice yColumn;
  const char* layer = nullptr;
  // import and export: the coordinate system (--crs, checked) or the point
  // file whose system to take (--crs-of); at most one of them
  const char* crs = nullptr;
  const char* crsOf = nullptr;
  // export to LAS: --las-version (2 or 4: LAS 1.2 or 1.4) and --scale;
  // 0 where not given
  int lasMinorVersion = 0;
  double lasScale = 0.0;
  // trace's options, and info's and plot's --rd, --cyd, --whole-field and
  // --window (trace_command_line.cc)
  TraceSettings tracing;
};

// Reads argv[1 ..]: the command word first ("--help", "-h" or "--version" in
// its place, or after it, ask for the help or the version), then its files
// and options in any order; "--" ends the options, and "-" alone is a file.
// An option's argument follows it as the next word or after "=" (--x=2).
// Returns false after reporting what is wrong on standard error: no command,
// an unknown command or option, an option of another command, a missing or
// unusable option argument, --crs with --crs-of, or too few or too many files.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& line);

}  // namespace orvidan::num

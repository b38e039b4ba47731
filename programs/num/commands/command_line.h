// The command line of orvidan-num: the command word, its files and options.
// parseCommandLine only reads the words, by the table of commands
// (command_table.h) and the table of options here; the commands open the
// files. The command line's texts point into the argument words, which
// outlive it.
#pragma once

#include <vector>

#include "column_choice.h"
#include "format.h"
#include "trace_request.h"

namespace orvidan::num {

struct CommandSpec;  // command_table.h

// Every option of every command; a command lists those it takes.
enum class OptionId {
  format, x, y, layer, crs, crsOf, lasVersion, scale, output, stretch, rd, cyd, untraced, wholeField,
  window, to, as, jobs
};

// What one run is to do.
struct CommandLine {
  enum class Ask { help, version, command };
  Ask ask = Ask::help;
  const CommandSpec* command = nullptr;  // for Ask::command
  const char* files[2] = {nullptr, nullptr};
  int fileCount = 0;
  const char* picture = nullptr;  // plot's -o file
  bool stretch = false;           // plot's --stretch: each axis to its own scale
  // every command that reads a source: its format (--format) and the layer
  // of a GIS source (--layer); import and trace: the columns of a text (--x,
  // --y)
  const Format* format = nullptr;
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
  // trace's, and info's and plot's, --rd, --cyd and --whole-field
  TraceRequest tracing;
  const char* untraced = nullptr;  // trace's --untraced FILE
  // trace's batch: --to FOLDER, --as EXT and --jobs N (0: not given), and
  // every file of the command line, in order, as its sources
  const char* batchFolder = nullptr;
  const char* batchExtension = nullptr;
  int jobs = 0;
  std::vector<const char*> sources;
  bool hasWindow = false;          // plot's --window X0,Y0,X1,Y1
  double window[4] = {0.0, 0.0, 0.0, 0.0};  // X0 < X1, Y0 < Y1

  // How the command's source is read: --format, --x, --y and --layer.
  ReadOptions readOptions() const;
};

// Reads argv[1 ..]: the command word first ("--help", "-h" or "--version" in
// its place, or after it, ask for the help or the version), then its files
// and options in any order; "--" ends the options, and "-" alone is a file.
// A command that takes --to (trace) takes one file or more with it, and
// then its number of files is checked once the whole line is read.
// An option's argument follows it as the next word or after "=" (--x=2).
// Returns false after reporting what is wrong on standard error: no command,
// an unknown command or option, an option of another command, a missing or
// unusable option argument, --crs with --crs-of, too few or too many files,
// or options the command takes only together with others.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& line);

// Adds the hint that follows every command line error; returns false.
bool usageError();

}  // namespace orvidan::num

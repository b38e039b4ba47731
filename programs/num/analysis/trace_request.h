// TraceSettings: the tracing options of the commands that trace (trace, and
// info and plot with --rd), read from the command line by readTraceOption.
// Plain values; the file names point into the argument words.
#pragma once

namespace orvidan::num {

enum class Command;  // command_line.h

struct TraceSettings {
  bool hasRadius = false;       // --rd was given
  double rd = 0.0;              // --rd: finite, not negative
  double cyd = 0.2;             // --cyd: finite, not negative; orvidan's default
  bool hasCoefficient = false;  // --cyd was given
  const char* untraced = nullptr;  // trace's --untraced FILE
  bool wholeField = false;      // --whole-field
  bool hasWindow = false;       // plot's --window X0,Y0,X1,Y1
  double window[4] = {0.0, 0.0, 0.0, 0.0};  // X0 < X1, Y0 < Y1
};

// True for the words readTraceOption handles.
bool isTraceOption(const char* word);

// Handles the option argv[i] of `command`, taking its argument from the same
// word after '=' or from argv[i + 1]. Returns false after reporting an error:
// a bad number, a missing argument, or an option `command` does not take.
bool readTraceOption(int argc, const char* const* argv, int& i, Command command,
                     TraceSettings& settings);

// Checks what the options of `command` need together (trace needs --rd; info
// and plot take --cyd and --whole-field only with --rd). Returns false after
// reporting.
bool checkTraceSettings(Command command, const TraceSettings& settings);

}  // namespace orvidan::num

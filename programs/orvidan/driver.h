// The program driver: decides between the help run, the parse-error run, the
// refused run and the tracing run, and carries out the chosen one.
#pragma once

#include "trace_settings.h"

namespace orvidan {

// The whole program for the command line argv[0 .. argc-1]. Returns the exit
// status, which is 0 after every run.
int runDriver(int argc, const char* const* argv);

// True when the driver refuses settings that the parser read without error:
// rd or cyd below zero or not finite, or fic and foc equal with the ASCII
// capitals folded. Tested in that order; only the outcome is observable.
bool refusesSettings(const TraceSettings& settings);

// True when the two texts are equal after folding 'A'..'Z' to 'a'..'z'; no
// other byte is folded.
bool sameNameIgnoringCase(const char* a, const char* b);

}  // namespace orvidan

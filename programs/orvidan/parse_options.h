// The option parser: reads the labelled options of the command line into the
// four settings of a run. It checks only the form of the words, never a range
// or a file name, and prints its own messages.
#pragma once

#include <cstddef>

namespace orvidan {

// Size of a file name buffer: at most 127 characters and the terminator.
inline constexpr std::size_t kFileNameCapacity = 128;

// Scans words 1 .. argc-1. "-fic" and "-foc" copy their argument into `fic` or
// `foc`; "-rd" and "-cyd" convert theirs into `rd` or `cyd`; the last
// occurrence wins and nothing is rolled back after an error. Other labels and
// stray values are passed over silently. A label that is the last word or is
// followed by a label has no argument. A name longer than 127 characters is
// refused and leaves its setting as it was. Every error is printed, in the
// order of the words, and the scan goes on after it.
// Returns 0 when nothing was printed, -1 otherwise.
// REQUIRES: fic and foc point to buffers of kFileNameCapacity characters.
int parseOptions(int argc, const char* const* argv, char* fic, char* foc, double& rd,
                 double& cyd);

// 1 when `word` starts with '-' and its second character is no decimal digit
// (a lone "-" is a label; "-5" and "-0.02" are values), else 0.
int isLabel(const char* word);

// Converts `text` with atof and stores the value in `destination` before any
// test, so a refused text leaves zero there. A value other than zero is
// accepted whatever follows it ("0.5abc" gives 0.5); zero is accepted only as
// the text "0". Returns 0 when accepted, -1 after printing the refusal.
int parseDoubleArgument(double& destination, const char* text);

}  // namespace orvidan

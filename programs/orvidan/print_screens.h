// The help screens: the banner, the parameter table with the current settings,
// the usage line and the example with its notes. The texts are constants of
// this module and are printed byte for byte; nothing here can fail.
#pragma once

namespace orvidan {

// Prints one head group and then one tail group on standard output.
// head 0: the banner; head 1: the parameter table showing fic, foc, rd, cyd.
// tail 1: the usage line; tail 2: the example, the notes and the format line.
// Any other selector value prints nothing for its group.
void printScreens(int head, int tail, const char* fic, const char* foc, double rd, double cyd);

}  // namespace orvidan

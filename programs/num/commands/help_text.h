// The help and version texts of orvidan-num, printed on standard output when
// asked for with --help or --version.
#pragma once

namespace orvidan::num {

// Prints the usage, the commands, the options and the exit statuses.
void printHelp();

// Prints "orvidan-num VERSION" and a line naming the project.
void printVersion();

}  // namespace orvidan::num

// The reference sweep on a point file, timed, for comparing the program with
// the straightforward sweep it must match.
#pragma once

#include <string>

namespace orvidan::bench {

// Loads `path` and traces it with the reference tracer, keeping the records
// in memory. Returns the seconds taken by the load and the sweep, or -1 when
// the file cannot be loaded.
double runReferenceSweep(const std::string& path, double rd, double cyd);

}  // namespace orvidan::bench

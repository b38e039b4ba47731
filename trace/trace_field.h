// traceField: the whole tracing run, from loading the input point file to the
// statistics, with every console line of the run after the heading.
#pragma once

#include <cstdint>

namespace orvidan {

// Loads `fic`, creates `foc`, sweeps the field writing one record per centroid
// and prints the statistics. Prints its own failures: a load that yields no
// whole record ends the run with the loader's lines alone and leaves `foc`
// untouched; an output that cannot be created, or a write that fails, is named
// with `foc`. After a failed write the sweep stops and the statistics report
// the state at the failing record, counting only the records the file holds.
// REQUIRES: rd and cyd are finite and not negative.
void traceField(const char* fic, const char* foc, double rd, double cyd);

// The number of flags among the first `count` that are 1; 0 when count <= 0.
std::int64_t countActive(const std::int32_t* active, std::int64_t count);

}  // namespace orvidan

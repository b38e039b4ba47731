// traceField: the program's tracing run on the console, from loading the
// input point file to the statistics. Every console line of the run after the
// heading is printed here, from what the loader and the library's trace()
// return; nothing below the driver prints.
#pragma once

namespace orvidan {

// Loads `fic`, creates `foc`, sweeps the field writing one record per centroid
// and prints the statistics. A load that yields no whole record ends the run
// with the loader's lines alone and leaves `foc` untouched; an output that
// cannot be created, or a write that fails, is named with `foc`. After a
// failed write the sweep stops and the statistics report the state at the
// failing record, counting only the records the file holds.
// REQUIRES: rd and cyd are finite and not negative.
void traceField(const char* fic, const char* foc, double rd, double cyd);

}  // namespace orvidan

// The file steps that several commands share, each reporting its own failure
// on standard error: reading a whole input, loading a point file, and writing
// a result through an OutputFile.
#pragma once

#include "output_file.h"
#include "planar_point.h"
#include "whole_input.h"

namespace orvidan::num {

// Reads all of `path` ("-": standard input). False after reporting why not.
bool readInput(const char* path, WholeInput& input);

// Reports why reading `path` failed with `status` (not ok); for shrank,
// `expected` is the size the file had when opened and `found` the bytes
// there were. Returns false (true for ok, which is no failure).
bool reportInputFailure(const char* path, InputStatus status, int errorNumber,
                        std::int64_t expected, std::int64_t found);

// Reads the point file `path` into `raw` and its whole records into `points`,
// warning about trailing bytes when `warnTrailing`. False after reporting.
bool loadPointFile(const char* path, bool warnTrailing, WholeInput& raw, PointList& points);

// Warns, when `trailing` is not 0, that the point file shown as `name` ends
// in that many bytes that make no whole record and are left out.
void warnTrailingBytes(const char* name, std::int64_t trailing);

// Opens the result file `path` ("-": standard output). False after reporting.
bool openOutput(const char* path, OutputFile& output);

// Commits the result after `written` tells whether all writes went through.
// False after reporting; the target is then as it was before the run.
bool finishOutput(const char* path, bool written, OutputFile& output);

}  // namespace orvidan::num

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

// Reads the point file `path` into `raw` and its whole records into `points`,
// warning about trailing bytes when `warnTrailing`. False after reporting.
bool loadPointFile(const char* path, bool warnTrailing, WholeInput& raw, PointList& points);

// Opens the result file `path` ("-": standard output). False after reporting.
bool openOutput(const char* path, OutputFile& output);

// Commits the result after `written` tells whether all writes went through.
// False after reporting; the target is then as it was before the run.
bool finishOutput(const char* path, bool written, OutputFile& output);

}  // namespace orvidan::num

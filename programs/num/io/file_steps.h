// The file steps that the commands and the formats share, each reporting its
// own failure on standard error: reading a whole input, and writing a result
// through an OutputFile or an OutputFolder.
#pragma once

#include <span>
#include <string>

#include "output_file.h"
#include "output_folder.h"
#include "whole_input.h"

namespace orvidan::num {

// Reads all of `path` ("-": standard input). False after reporting why not.
bool readInput(const char* path, WholeInput& input);

// Reports why reading `path` failed with `status` (not ok); for shrank,
// `expected` is the size the file had when opened and `found` the bytes
// there were. Returns false (true for ok, which is no failure).
bool reportInputFailure(const char* path, InputStatus status, int errorNumber,
                        std::int64_t expected, std::int64_t found);

// Opens the result file `path` ("-": standard output). False after reporting.
bool openOutput(const char* path, OutputFile& output);

// Prepares the result (OutputFile::prepare) after `written` tells whether
// all writes went through. False after reporting; the target is then as it
// was before the run.
bool prepareOutput(const char* path, bool written, OutputFile& output);

// Puts the prepared result in place. False after reporting.
bool placeOutput(const char* path, OutputFile& output);

// prepareOutput() and placeOutput() in one: the result of a command that has
// no other.
bool finishOutput(const char* path, bool written, OutputFile& output);

// Makes the staging folder of the result `path`. False after reporting.
bool openOutputFolder(const char* path, OutputFolder& folder);

// Puts the staged result in place (OutputFolder::place). False after
// reporting.
bool placeOutputFolder(const char* path, std::span<const std::string> stale,
                       OutputFolder& folder);

}  // namespace orvidan::num

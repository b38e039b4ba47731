// orvidan::Status: the one outcome type of the library. Every function of the
// library that can fail returns one (alone or inside its result) and prints
// nothing; the programs turn it into their own messages.
#pragma once

namespace orvidan {

enum class Status {
  ok = 0,
  // Settings and arguments.
  badRadius,       // rd is negative, NaN or infinite
  badCoefficient,  // cyd is negative, NaN or infinite
  lengthMismatch,  // the X and Y arrays differ in length
  tooManyPoints,   // the field has 2^32 - 1 points or more
  // Resources.
  noMemory,  // a block could not be had
  // Files.
  cannotOpen,    // the input cannot be opened, or is a folder
  cannotRead,    // a read failed or delivered less than the size promised
  cannotCreate,  // the output cannot be created
  cannotWrite,   // a write or the close of the output failed
  // The caller.
  stopped,  // a sink asked the sweep to stop
};

// A short English description of `status` ("ok" for Status::ok), for
// exceptions and logs of programs that use the library. Never null.
const char* describe(Status status);

}  // namespace orvidan

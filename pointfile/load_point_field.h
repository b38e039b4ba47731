// Loading a whole point file into a PointField. Prints nothing: the program
// reports what the result holds.
#pragma once

#include <cstdint>

#include "orvidan/point_field.h"
#include "orvidan/status.h"

namespace orvidan {

struct PointFileLoad {
  Status status = Status::ok;
  std::int64_t size = 0;   // the file's size in bytes; -1 when the seek to its end failed
  std::int64_t count = 0;  // whole records in the file: size / 16, 0 for a size of -1
};

// Reads the point file `fileName` whole into `field`. Trailing bytes that make
// no whole record count in the size but are otherwise ignored.
//
// Status::cannotOpen, with size and count 0, when the file cannot be opened (a
// directory counts as such); otherwise size and count are those of the file,
// and the status is Status::noMemory when the field cannot be had, or
// Status::cannotRead when the read fails or delivers fewer bytes than the
// size promised. A seek to the end that fails (a pipe) gives the size -1, the
// count 0 and Status::ok. On every failure the field is left empty.
PointFileLoad loadPointField(const char* fileName, PointField& field);

}  // namespace orvidan

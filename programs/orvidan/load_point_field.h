// Opening an input point file and loading it whole into a PointField. Prints
// nothing: the program reports what the results hold.
#pragma once

#include <cstdint>

#include "orvidan/point_field.h"
#include "orvidan/status.h"
#include "system_calls.h"

namespace orvidan {

struct PointFileLoad {
  Status status = Status::ok;
  std::int64_t size = 0;   // the file's size in bytes; -1 when the seek to its end failed
  std::int64_t count = 0;  // whole records in the file: size / 16, 0 for a size of -1
};

// An input point file, opened and sized but not yet read.
struct PointFileInput {
  FileDescriptor file;
  PointFileLoad load;    // Status::ok or Status::cannotOpen, with the size and the count
  bool regular = false;  // a regular file whose size was taken: pread reads it in place
};

// Opens `fileName` for reading and takes its size with a seek to its end.
// Status::cannotOpen, with size and count 0 and no descriptor, when the file
// cannot be opened (a directory counts as such). A seek that fails (a pipe)
// gives the size -1 and the count 0.
PointFileInput openPointFile(const char* fileName);

// Reads the count records of an opened input from its start into `field`.
// Status::noMemory when the field cannot be had, Status::cannotRead when the
// read fails or delivers fewer bytes than the size promised; the field is
// then left empty. A count of 0 reads nothing and gives Status::ok.
// REQUIRES: input.load.status is Status::ok.
Status readPointField(PointFileInput& input, PointField& field);

// Reads the point file `fileName` whole into `field`: openPointFile, then
// readPointField, the status being that of the first that failed. Trailing
// bytes that make no whole record count in the size but are otherwise
// ignored. On every failure the field is left empty.
PointFileLoad loadPointField(const char* fileName, PointField& field);

}  // namespace orvidan

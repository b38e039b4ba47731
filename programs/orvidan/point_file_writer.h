// PointFileWriter: creates an output point file and appends records to it
// through a buffer, so that a run makes one write request per 4096 records
// instead of two per record. Short and interrupted writes are repeated.
//
// It keeps exact account of what reached the file: recordsStored() counts the
// whole records the system accepted, also after a failure. Once a write has
// failed, the writer stores nothing more.
//
// While the file is open the writer holds an exclusive advisory lock (flock)
// on it, so that two runs never interleave their records in one file; the
// buffer is on the heap, so the writer costs its owner's stack nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "orvidan/status.h"
#include "point_record.h"
#include "system_calls.h"

namespace orvidan {

class PointFileWriter {
 public:
  static constexpr std::int64_t kBufferRecords = 4096;

  // Takes the buffer. Returns false when the memory cannot be had.
  [[nodiscard]] bool allocate();

  // Opens `fileName` for writing, creating it with mode 0600 when missing,
  // locks it and then empties it. Returns Status::cannotCreate, leaving an
  // existing file untouched, when it cannot be opened or another process
  // holds its lock. REQUIRES: allocate() succeeded.
  Status create(const char* fileName);

  // Queues one record. Returns false when this or an earlier write request
  // failed; the file then holds recordsStored() whole records.
  // REQUIRES: create() succeeded.
  bool append(double x, double y);

  // Writes what is queued and closes the file. Returns Status::cannotWrite
  // when a write failed now or earlier, or when the close failed.
  Status finish();

  std::int64_t recordsStored() const { return bytesStored_ / kRecordBytes; }

 private:
  bool flush();

  FileDescriptor file_;
  std::unique_ptr<RecordBlock<kBufferRecords>> buffer_;
  std::int64_t bytesStored_ = 0;
  bool failed_ = false;
};

}  // namespace orvidan

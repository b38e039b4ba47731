/*
 * Gathers points in a buffer that is written out when the next point finds it full, so the last
 * points reach the file only through finish.
 */
#include "point_file_writer.h"

#include <fcntl.h>

#include "interrupted_calls.h"

namespace orvidan {

Status PointFileWriter::create(const char* fileName) {
  file_ = FileDescriptor(retryInterrupted([&] {
    return systemCalls().open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }));
  return file_.isOpen() ? Status::ok : Status::cannotCreate;
}

bool PointFileWriter::append(double x, double y) {
  if (failed_) return false;
  if (buffer_.full() && !flush()) return false;
  buffer_.add(x, y);
  return true;
}

bool PointFileWriter::flush() {
  int errorNumber = 0;
  const std::int64_t written =
      writeFully(file_.get(), buffer_.bytes(), buffer_.byteCount(), errorNumber);
  bytesStored_ += written;
  if (written < buffer_.byteCount()) {
    // Stays set, since the buffer is not cleared and another flush would repeat bytes already
    // stored.
    failed_ = true;
    return false;
  }
  buffer_.clear();
  return true;
}

Status PointFileWriter::finish() {
  const bool flushed = !failed_ && flush();
  // Closes even after a failed write, and a close error alone also gives cannotWrite.
  const bool closed = file_.close() == 0;
  return flushed && closed ? Status::ok : Status::cannotWrite;
}

}  // namespace orvidan

#include "point_file_writer.h"

#include <fcntl.h>

namespace orvidan {

int PointFileWriter::create(const char* fileName) {
  file_ = FileDescriptor(
      systemCalls().open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  return file_.isOpen() ? 0 : -1;
}

bool PointFileWriter::append(double x, double y) {
  if (failed_) return false;
  if (bufferedBytes_ == static_cast<std::int64_t>(buffer_.size()) && !flush()) return false;
  encodeRecord(x, y, buffer_.data() + bufferedBytes_);
  bufferedBytes_ += kRecordBytes;
  return true;
}

bool PointFileWriter::flush() {
  const unsigned char* next = buffer_.data();
  std::int64_t left = bufferedBytes_;
  while (left > 0) {
    const ssize_t written = systemCalls().write(file_.get(), next, static_cast<size_t>(left));
    if (written <= 0) {
      failed_ = true;
      return false;
    }
    next += written;
    left -= written;
    bytesStored_ += written;
  }
  bufferedBytes_ = 0;
  return true;
}

int PointFileWriter::finish() {
  const bool flushed = !failed_ && flush();
  const bool closed = file_.close() == 0;
  return flushed && closed ? 0 : -1;
}

}  // namespace orvidan

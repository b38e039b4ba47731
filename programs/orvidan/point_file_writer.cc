#include "point_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <new>

#include "interrupted_calls.h"

namespace orvidan {

namespace {

// True when `fd` names a regular file, the only kind that can be cut.
bool isRegularFile(int fd) {
  struct stat status {};
  return systemCalls().fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool PointFileWriter::allocate() {
  buffer_.reset(new (std::nothrow) RecordBlock<kBufferRecords>());
  return buffer_ != nullptr;
}

// The file is opened without O_TRUNC and emptied only once the lock is held,
// so a run that finds the file busy leaves it exactly as it was. A file
// system without flock (an error other than EWOULDBLOCK) is written unlocked,
// as before.
Status PointFileWriter::create(const char* fileName) {
  file_ = FileDescriptor(retryInterrupted(
      [&] { return systemCalls().open(fileName, O_WRONLY | O_CREAT | O_CLOEXEC, 0600); }));
  if (!file_.isOpen()) return Status::cannotCreate;
  if (retryInterrupted([&] { return systemCalls().flock(file_.get(), LOCK_EX | LOCK_NB); }) != 0 &&
      errno == EWOULDBLOCK) {
    file_ = FileDescriptor();
    return Status::cannotCreate;
  }
  if (isRegularFile(file_.get()) &&
      retryInterrupted([&] { return systemCalls().ftruncate(file_.get(), 0); }) != 0) {
    file_ = FileDescriptor();
    return Status::cannotCreate;
  }
  return Status::ok;
}

bool PointFileWriter::append(double x, double y) {
  if (failed_) return false;
  if (buffer_->full() && !flush()) return false;
  buffer_->add(x, y);
  return true;
}

bool PointFileWriter::flush() {
  int errorNumber = 0;
  const std::int64_t written =
      writeFully(file_.get(), buffer_->bytes(), buffer_->byteCount(), errorNumber);
  bytesStored_ += written;
  if (written < buffer_->byteCount()) {
    failed_ = true;
    return false;
  }
  buffer_->clear();
  return true;
}

Status PointFileWriter::finish() {
  const bool flushed = !failed_ && flush();
  const bool closed = file_.close() == 0;
  return flushed && closed ? Status::ok : Status::cannotWrite;
}

}  // namespace orvidan

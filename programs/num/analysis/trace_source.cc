/*
 * Keeps a trace's points in files and reads ranges of them back. There are two ways in:
 * takeRecords adopts an open point file, or begin, point and finish, in that order, copy a stream
 * into temporary files block by block. Whether file_ is open later decides which records are read.
 * Point i sits at the same index in the records and in every attribute file, which is what lets
 * labels and values be matched afterwards.
 */
#include "trace_source.h"

#include <cerrno>
#include <utility>

#include "interrupted_calls.h"
#include "messages.h"
#include "point_record.h"

namespace orvidan::num {
namespace {

// Reads `bytes` bytes at `offset` of `fd`; false when they are not all there.
bool readAt(int fd, unsigned char* to, std::int64_t bytes, std::int64_t offset) {
  // pread may return less than asked, so the loop goes on from where it stopped: 40000 of 65536
  // bytes leave 25536 to read at offset + 40000. End of file returns 0 and leaves errno alone,
  // which readRecords relies on.
  for (std::int64_t done = 0; done < bytes;) {
    const ssize_t got = retryInterrupted([&] {
      return systemCalls().pread(fd, to + done, static_cast<size_t>(bytes - done),
                                 static_cast<off_t>(offset + done));
    });
    if (got <= 0) return false;
    done += got;
  }
  return true;
}

}  // namespace

TraceSource::TraceSource(std::string shown, std::string folder)
    : shown_(std::move(shown)), folder_(std::move(folder)) {}

void TraceSource::takeRecords(FileDescriptor file, std::int64_t points, const SourceInfo& info) {
  file_ = std::move(file);
  info_ = info;
  // The adopted file supplies coordinates only; with no attributes listed, callers that loop over
  // them never ask readAttribute for a column that has no file.
  info_.attributes.clear();
  info_.count = points;
}

bool TraceSource::failed(const char* what) {
  // errno is read here, so call this straight after the operation that failed.
  reportError("nelze %s docasny soubor pro body souboru '%s' (%s)", what, shown_.c_str(),
              describeSystemError(errno));
  return false;
}

bool TraceSource::begin(const SourceInfo& info) {
  info_ = info;
  const std::vector<std::string> folders = temporaryFolders(folder_);
  attributes_.resize(info.attributes.size());
  if (!copy_.create(folders, 0)) return failed("vytvorit");
  for (UnnamedFile& column : attributes_) {
    if (!column.create(folders, 0)) return failed("vytvorit");
  }
  if (!records_.allocate(kBlockPoints * kRecordBytes) ||
      !values_.allocate(kBlockPoints * static_cast<std::int64_t>(attributes_.size()))) {
    reportError("nedostatek pameti pro body souboru '%s'", shown_.c_str());
    return false;
  }
  return true;
}

bool TraceSource::point(double x, double y, std::span<const double> attributes,
                        std::span<const std::string_view>) {
  encodeRecord(x, y, records_.data() + buffered_ * kRecordBytes);
  for (std::size_t a = 0; a < attributes_.size(); ++a) {
    // Values lie column by column, so that flush can write each attribute in one run: attribute 2
    // of buffered point 10 goes to slot 2 * 4096 + 10 = 8202.
    values_[static_cast<std::int64_t>(a) * kBlockPoints + buffered_] = attributes[a];
  }
  // The count is raised before the test, so the 4096th point is included in the block that flush
  // writes.
  return ++buffered_ < kBlockPoints || flush();
}

// The block's records after those stored, and each attribute's values after
// its own.
bool TraceSource::flush() {
  if (!copy_.writeAt(records_.data(), buffered_ * kRecordBytes, stored_ * kRecordBytes)) {
    return failed("zapsat");
  }
  for (std::size_t a = 0; a < attributes_.size(); ++a) {
    if (!attributes_[a].writeAt(values_.data() + static_cast<std::int64_t>(a) * kBlockPoints,
                                buffered_ * 8, stored_ * 8)) {
      return failed("zapsat");
    }
  }
  // Advanced only after every file has taken the block, since stored_ sets the offsets of all of
  // them: after one full block, records continue at byte 65536 and attributes at 32768.
  stored_ += buffered_;
  buffered_ = 0;
  return true;
}

bool TraceSource::finish() {
  // Writes the last, partly filled block; without this its points would be missing from the files
  // and from the count below.
  if (!flush()) return false;
  info_.count = stored_;
  records_.reset();
  values_.reset();
  return true;
}

bool TraceSource::readRecords(std::int64_t first, std::int64_t count, unsigned char* to) const {
  const std::int64_t bytes = count * kRecordBytes;
  const std::int64_t offset = first * kRecordBytes;
  // Cleared so that a stale error is not mistaken for this read's: if it is still 0 after a
  // failure, the file ended early.
  errno = 0;
  if (!file_.isOpen() ? copy_.readAt(to, bytes, offset) : readAt(file_.get(), to, bytes, offset)) {
    return true;
  }
  // A source that ends early has changed since it was opened.
  if (errno != 0) {
    reportError("nelze cist soubor '%s' (%s)", shown_.c_str(), describeSystemError(errno));
  } else {
    reportError("soubor '%s' se behem trasovani zmenil", shown_.c_str());
  }
  return false;
}

bool TraceSource::readAttribute(std::size_t a, std::int64_t first, std::int64_t count,
                                double* to) const {
  if (attributes_[a].readAt(to, count * 8, first * 8)) return true;
  reportError("nelze cist docasny soubor pro body souboru '%s' (%s)", shown_.c_str(),
              describeSystemError(errno));
  return false;
}

}  // namespace orvidan::num

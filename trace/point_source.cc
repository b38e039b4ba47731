#include "point_source.h"

#include <fcntl.h>

#include <algorithm>

#include "interrupted_calls.h"
#include "system_calls.h"

namespace orvidan {

bool PointSource::prepare(int readers) {
  if (fd_ < 0) return true;
  // The build's shares are no longer than count_ / readers rounded up, nor
  // need a chunk be: the buffers never outgrow the file, at any number of
  // readers. Each reader's chunk starts on a cache line of its own.
  const std::int64_t longestShare = (count_ + readers - 1) / readers;
  chunkRecords_ = (std::min(longestShare, kChunkRecords) + 3) & ~std::int64_t{3};
  return chunks_.allocate(chunkRecords_ * readers * kRecordBytes);
}

void PointSource::release() {
  chunks_.reset();
  if (consumed_ != nullptr) consumed_->reset();
}

void PointSource::dropCache() const {
  if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
}

// A regular file delivers a whole request unless it ends first or a signal
// cuts the copy short: a short read is continued, and only a read that
// fails or finds the end before the last record is a failure.
bool PointSource::readChunk(int reader, std::int64_t first, std::int64_t records) {
  const SystemCalls& sys = systemCalls();
  unsigned char* chunk = chunks_.data() + reader * chunkRecords_ * kRecordBytes;
  const std::int64_t wanted = records * kRecordBytes;
  const std::int64_t offset = first * kRecordBytes;
  for (std::int64_t got = 0; got < wanted;) {
    const ssize_t read = retryInterrupted([&] {
      return sys.pread(fd_, chunk + got, static_cast<size_t>(wanted - got),
                       static_cast<off_t>(offset + got));
    });
    if (read <= 0) return false;
    got += read;
  }
  return true;
}

}  // namespace orvidan

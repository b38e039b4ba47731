/*
 * Serves bytes from a memory block, a descriptor or an InputFile behind one running position.
 * read() fills the caller's buffer from the source that was set and advances position_. moveTo()
 * sets that position directly when the size is known, and otherwise gets there by calling read()
 * and discarding.
 */
#include "las_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "input_file.h"
#include "progress.h"
#include "system_calls.h"

namespace orvidan::num::las {

LasSource::LasSource(const unsigned char* bytes, std::int64_t size) : memory_(bytes), size_(size) {}

LasSource::LasSource(int fd, std::int64_t size) : fd_(fd), size_(size) {}

LasSource::LasSource(InputFile& input) : input_(&input) {}

std::int64_t LasSource::read(unsigned char* buffer, std::int64_t bytes) {
  if (input_ != nullptr) {
    std::int64_t got = 0;
    while (got < bytes) {
      std::int64_t part = 0;
      if (input_->read(reinterpret_cast<char*>(buffer) + got, bytes - got, part, errorNumber_) !=
          InputStatus::ok) {
        return -1;
      }
      if (part == 0) break;
      got += part;
    }
    position_ += got;
    return got;
  }
  // A null block without a descriptor lands here too; at size 0 the clamp gives 0, so memcpy is
  // skipped.
  if (memory_ != nullptr || fd_ < 0) {
    const std::int64_t got = std::clamp<std::int64_t>(size_ - position_, 0, bytes);
    if (got > 0) std::memcpy(buffer, memory_ + position_, static_cast<std::size_t>(got));
    position_ += got;
    return got;
  }
  const SystemCalls& sys = systemCalls();
  std::int64_t got = 0;
  // One call may return fewer bytes than asked, as pipes often do, so only 0 means the end.
  while (got < bytes) {
    const ssize_t now = sys.read(fd_, buffer + got, static_cast<size_t>(bytes - got));
    if (now == 0) break;
    if (now < 0) {
      if (errno == EINTR) continue;
      errorNumber_ = errno;
      return -1;
    }
    got += now;
  }
  position_ += got;
  commandProgress().updateBlock("cteni", position_, size_);
  return got;
}

bool LasSource::moveTo(std::int64_t target) {
  if (target == position_) return true;
  if (seekable()) {
    if (target < 0 || target > size_) return false;
    // A memory block has no kernel offset to move, so position_ alone suffices.
    if (memory_ == nullptr && fd_ >= 0 &&
        systemCalls().lseek(fd_, static_cast<off_t>(target), SEEK_SET) < 0) {
      errorNumber_ = errno;
      return false;
    }
    position_ = target;
    return true;
  }
  if (target < position_) return false;
  unsigned char dropped[65536];
  // read() advances position_ itself: from 100 to 70000 it takes 65536 bytes, then 4364.
  while (position_ < target) {
    const std::int64_t want = std::min<std::int64_t>(target - position_, sizeof dropped);
    const std::int64_t got = read(dropped, want);
    if (got < want) return false;
  }
  return true;
}

}  // namespace orvidan::num::las

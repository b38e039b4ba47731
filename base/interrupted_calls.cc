/*
 * Keeps its own offset across short writes, each made through retryInterrupted.
 */
#include "interrupted_calls.h"

namespace orvidan {

std::int64_t writeFully(int fd, const void* data, std::int64_t bytes, int& errorNumber) {
  errorNumber = 0;
  const auto* next = static_cast<const unsigned char*>(data);
  std::int64_t written = 0;
  while (written < bytes) {
    const ssize_t took = retryInterrupted([&] {
      return systemCalls().write(fd, next + written, static_cast<size_t>(bytes - written));
    });
    // Zero ends the loop too, since asking again might never make progress.
    if (took <= 0) {
      errorNumber = took < 0 ? errno : 0;
      break;
    }
    written += took;
  }
  return written;
}

}  // namespace orvidan

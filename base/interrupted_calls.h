// The one retry policy of the project's system calls: a call that a signal
// interrupted before it did anything (-1 with errno EINTR) is made again, at
// once and without limit; every other outcome is the caller's. Both programs
// go through it for their reads and writes, so a signal handler installed by
// a user of the library, or a stopped and continued process, loses no data.
#pragma once

#include <cerrno>
#include <cstdint>

#include "system_calls.h"

namespace orvidan {

// Calls `call()` until it returns anything but -1 with errno EINTR, and
// returns that result.
template <class Call>
auto retryInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

// Writes `bytes` bytes from `data` to `fd` through the system call table,
// repeating short and interrupted writes. Returns the bytes the system took:
// all of them, or fewer when a write failed, with its errno in errorNumber,
// or took nothing, with errorNumber 0. errorNumber is 0 after a full write.
std::int64_t writeFully(int fd, const void* data, std::int64_t bytes, int& errorNumber);

}  // namespace orvidan

// InputFile: one input of a command, a named file or standard input ("-"),
// read from its start in blocks. A regular file is read up to the size it had
// when it was opened: bytes added later are left unread, and an end before
// that size (the file shrank while it was read) is a failure. The InputFile
// owns the descriptor of a named file; standard input stays open.
#pragma once

#include <cstdint>

#include "system_calls.h"

namespace orvidan::num {

enum class InputStatus { ok, cannotOpen, isDirectory, cannotRead, shrank, noMemory };

class InputFile {
 public:
  // Opens `path`. On failure `errorNumber` holds the errno of the failing
  // call (0 for isDirectory).
  InputStatus open(const char* path, int& errorNumber);

  // Reads up to `room` bytes into `to`; `got` is 0 at the end. A read
  // interrupted by a signal is repeated.
  InputStatus read(char* to, std::int64_t room, std::int64_t& got, int& errorNumber);

  // The bytes a regular file had when opened (from its read position, for
  // standard input), or -1 when not known (pipes, devices, empty-looking
  // special files).
  std::int64_t size() const { return size_; }

  // The bytes read so far.
  std::int64_t bytesRead() const { return read_; }

  // True for an input that is not a regular file (a pipe, a terminal).
  bool isStream() const { return stream_; }

 private:
  FileDescriptor file_;
  int fd_ = -1;
  std::int64_t size_ = -1;
  std::int64_t read_ = 0;
  bool stream_ = false;
};

// Reads up to `room` of the first bytes of `path` without using them up:
// only a regular file is looked at, named or as standard input (`got` is 0
// for anything else). Errors give `got` 0; the
// reader that follows reports them.
void peekStart(const char* path, unsigned char* to, std::int64_t room, std::int64_t& got);

}  // namespace orvidan::num

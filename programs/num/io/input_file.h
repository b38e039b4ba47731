// InputFile: one input of a command, a named file or standard input ("-"),
// read from its start in blocks. A regular file is read up to the size it had
// when it was opened: bytes added later are left unread, and an end before
// that size (the file shrank while it was read) is a failure. The InputFile
// owns the descriptor of a named file; standard input stays open.
//
// A stream (standard input or a named pipe) can be read only once, so its
// first bytes, once looked at to tell its format (peekStart), are held with
// its descriptor in the process until the InputFile opened on the same name
// takes them over and reads them first. The commands run on one thread; the
// held starts are theirs alone.
#pragma once

#include <cstdint>
#include <string>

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

  // The open descriptor, for readers that position a regular file
  // themselves.
  int descriptor() const { return fd_; }

 private:
  FileDescriptor file_;
  int fd_ = -1;
  std::int64_t size_ = -1;
  std::int64_t read_ = 0;
  bool stream_ = false;
  std::string held_;         // a stream's first bytes, read before it was opened here
  std::size_t heldRead_ = 0;
};

// What peekStart saw of an input.
struct InputStart {
  std::int64_t got = 0;     // the first bytes read into the caller's room
  std::int64_t size = -1;   // a regular file's size from its read position; -1 otherwise
  bool stream = false;      // standard input or a named file that is no regular file
  bool directory = false;
  bool readable = true;     // false when it could not be opened or read
};

// Reads up to `room` of the first bytes of `path` ("-": standard input) into
// `to` without using them up: a regular file at its start (standard input at
// its read position), a stream by reading and holding its first bytes for the
// InputFile that opens it next. Errors leave `readable` false; the reader
// that follows reports them.
InputStart peekStart(const char* path, unsigned char* to, std::int64_t room);

}  // namespace orvidan::num

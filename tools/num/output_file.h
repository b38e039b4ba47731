// OutputFile: the one result file of a command. A regular or new target is
// written to a temporary file in the target's folder and renamed over the
// target only by commit(), so a failed run leaves the target as it was and no
// stray file: the OutputFile removes its uncommitted temporary file when it
// goes away. An existing device, pipe or socket is written in place, and the
// name "-" stands for standard output, which is written directly and never
// closed.
#pragma once

#include <cstdint>

#include "heap_array.h"
#include "system_calls.h"
#include "byte_sink.h"

namespace orvidan::num {

class OutputFile final : public ByteSink {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() override;

  // Creates the temporary file for `path` (mode 0666 less the umask, as a
  // plain new file gets), opens an existing non-regular file in place, or
  // selects standard output for "-". Returns false, with the errno of the
  // failing call in errorNumber (EISDIR for a folder), when it cannot.
  // REQUIRES: called once, before any write.
  bool open(const char* path, int& errorNumber);

  // Buffers `bytes`; returns false once any write request has failed.
  bool write(std::string_view bytes) override;

  // Writes out the buffer, closes the temporary file and renames it over the
  // target. Returns false, with the errno in errorNumber and the temporary
  // file removed, when a write, the close or the rename fails.
  bool commit(int& errorNumber);

  // The errno of the first failed write request, or 0.
  int writeError() const { return writeError_; }

 private:
  bool flush();

  FileDescriptor file_;
  int fd_ = -1;                 // file_'s descriptor, or standard output
  HeapArray<char> target_;      // the target's name, terminated
  HeapArray<char> temporary_;   // the temporary file's name; empty once gone
  HeapArray<char> buffer_;
  std::int64_t buffered_ = 0;
  int writeError_ = 0;          // errno of the first failed write, or 0
};

}  // namespace orvidan::num

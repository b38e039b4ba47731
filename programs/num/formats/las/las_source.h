// LasSource: where the LAS reader takes a file's bytes from, read from the
// start towards the end. A regular file (and a block in memory) can be
// re-positioned anywhere; a pipe is read once, so moving forward reads and
// drops the bytes in between, and moving back is not possible. The source
// neither opens nor closes the descriptor or input it is given, nor owns the
// memory.
#pragma once

#include <cstdint>

namespace orvidan::num {
class InputFile;
}

namespace orvidan::num::las {

class LasSource {
 public:
  // `size` bytes in memory, from the start.
  LasSource(const unsigned char* bytes, std::int64_t size);
  // An open descriptor at its start: `size` >= 0 for a regular file of that
  // size, -1 for a pipe or another stream.
  LasSource(int fd, std::int64_t size);
  // A stream, read through `input` (which serves the first bytes that were
  // held to tell its format).
  explicit LasSource(InputFile& input);

  bool seekable() const { return size_ >= 0; }
  std::int64_t size() const { return size_; }         // -1 when unknown
  std::int64_t position() const { return position_; }

  // Reads up to `bytes` bytes at the position, fewer only at the end of the
  // input. Returns the number read, or -1 after a failed read (errno in
  // errorNumber()).
  std::int64_t read(unsigned char* buffer, std::int64_t bytes);

  // Moves to `target`: anywhere when seekable, else only forward. Returns
  // false when the input ends before it, a read fails or (a pipe) `target`
  // lies behind the position.
  bool moveTo(std::int64_t target);

  int errorNumber() const { return errorNumber_; }

 private:
  const unsigned char* memory_ = nullptr;
  InputFile* input_ = nullptr;
  int fd_ = -1;
  std::int64_t size_ = -1;
  std::int64_t position_ = 0;
  int errorNumber_ = 0;
};

}  // namespace orvidan::num::las

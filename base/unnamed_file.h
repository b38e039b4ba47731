// UnnamedFile: a temporary file that has no name in any folder (O_TMPFILE),
// for data too large for memory: the on-disk index, spilled results. Since it
// is never linked into a folder, nothing is left behind whatever ends the
// process, a signal or a crash included; the kernel frees its blocks once its
// descriptor is closed.
//
// The folders are tried in order: the first that can hold such a file on a
// file system backed by a disk (not tmpfs or ramfs, whose files take memory)
// and has room for the bytes asked is taken; the room is reserved at once
// (fallocate) where the file system allows it, so that a full disk shows up
// before anything is written. Every call goes through the system call table
// (system_calls.h), for the fault tests.
//
// Ownership: the file owns its descriptor and closes it when it goes away.
// Threads: writeAt and readAt may be called from several threads at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system_calls.h"

namespace orvidan {

// Where temporary files go, in the order tried: $TMPDIR when set and not
// empty, /tmp, then `beside` when given (the folder of an output).
std::vector<std::string> temporaryFolders(const std::string& beside = {});

// The folder `path` names a file in: what comes before its last slash ("/"
// for a file at the root), or "." for a bare name.
std::string folderOf(const char* path);

class UnnamedFile {
 public:
  // Creates the file in the first of `folders` that suits, with `bytes`
  // reserved. False, with no file, when none does.
  [[nodiscard]] bool create(std::span<const std::string> folders, std::int64_t bytes);

  bool isOpen() const { return file_.isOpen(); }
  int descriptor() const { return file_.get(); }

  // Writes `bytes` bytes at `offset`, repeating short and interrupted
  // writes; false when a write fails (a full disk, say).
  [[nodiscard]] bool writeAt(const void* data, std::int64_t bytes, std::int64_t offset) const;
  // Reads `bytes` bytes at `offset`; false when they cannot all be read.
  [[nodiscard]] bool readAt(void* data, std::int64_t bytes, std::int64_t offset) const;

  void close() { file_.close(); }

 private:
  FileDescriptor file_;
};

}  // namespace orvidan

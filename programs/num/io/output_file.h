// OutputFile: the one result file of a command. A regular or new target is
// written to a temporary file in the target's folder and put in its place
// only by commit(), so a failed run leaves the target as it was and no stray
// file. Where the file system allows, the temporary file has no name
// (O_TMPFILE) until commit() links it in: no signal, not even SIGKILL, can
// leave it behind. Elsewhere it is a hidden ".onXXXXXX" beside the target,
// removed when the OutputFile goes away uncommitted and, through
// signal_cleanup.h, on SIGINT, SIGTERM and SIGHUP.
//
// A symbolic link as target is followed to the file it names, which is made
// when it does not exist. An existing file keeps its permission bits and,
// where the user may set them, its owner and group; one the user may not
// write is refused. An existing file in a folder the user cannot write is
// rewritten in place after a copy of it is kept in an unnamed file of $TMPDIR
// (or /tmp): a failed or abandoned result, or one of the three signals,
// copies the original back. An existing device, pipe or socket is written in
// place, and the name "-" stands for standard output, which is written
// directly and never closed.
//
// A command with several results writes them all, then prepare()s each, and
// only once every one is prepared place()s them: a failure before leaves
// every target as it was.
#pragma once

#include <sys/types.h>

#include <cstddef>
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
  // plain new file gets, or the existing file's mode), opens an existing
  // non-regular file in place, or selects standard output for "-". Returns
  // false, with the errno of the failing call in errorNumber (EISDIR for a
  // folder, EACCES for a file the user may not write), when it cannot.
  // REQUIRES: called once, before any write.
  bool open(const char* path, int& errorNumber);

  // Buffers `bytes`; returns false once any write request has failed.
  bool write(std::string_view bytes) override;

  // Writes out the buffer and closes the temporary file: every failure a
  // result can meet but that of putting it in place. Returns false, with the
  // errno in errorNumber, when a write or the close fails; the target is
  // then left as it was once the OutputFile goes away.
  bool prepare(int& errorNumber);

  // Puts the prepared result in the target's place. Returns false, with the
  // errno in errorNumber, when the link or the renaming fails.
  bool place(int& errorNumber);

  // prepare() and place() in one.
  bool commit(int& errorNumber) { return prepare(errorNumber) && place(errorNumber); }

  // True when the result is a file of its own, renamed into place or
  // rewritten, rather than standard output or a device, pipe or socket.
  bool isFile() const;

  // The permission bits the result gets: those of the file it replaces, or
  // those of a new plain file (0666 less the umask).
  mode_t mode() const { return mode_; }

  // Gives the result the permission bits `mode` instead (a sidecar takes
  // its point file's), for a file of its own. REQUIRES: before prepare().
  void setMode(mode_t mode);

  // The errno of the first failed write request, or 0.
  int writeError() const { return writeError_; }

 private:
  // How the result reaches its target.
  enum class Way { standardOutput, inPlace, unnamed, named, rewrite };

  bool createTemporary(int& errorNumber);
  bool openForRewrite(int& errorNumber);
  bool linkIntoPlace(int& errorNumber);
  bool flush();

  Way way_ = Way::standardOutput;
  FileDescriptor file_;
  int fd_ = -1;                 // file_'s descriptor, or standard output
  HeapArray<char> target_;      // the name of the file written, links followed
  HeapArray<char> temporary_;   // a named temporary file's name; empty once gone
  std::size_t folderLength_ = 0;  // the target's folder part, "/" included
  bool replaces_ = false;       // the target existed when opened
  mode_t mode_ = 0;             // the permission bits the result gets
  bool modeChosen_ = false;     // setMode() gave them
  FileDescriptor kept_;         // Way::unnamed once prepared: the file to link
  FileDescriptor original_;     // Way::rewrite: the copy of the original
  int cleanupSlot_ = -1;        // the registration with signal_cleanup.h, or -1
  HeapArray<char> buffer_;
  std::int64_t buffered_ = 0;
  int writeError_ = 0;          // errno of the first failed write, or 0
};

}  // namespace orvidan::num

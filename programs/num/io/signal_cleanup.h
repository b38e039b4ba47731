// What a fatal signal must undo before orvidan-num ends: the named temporary
// files of its results, the folders where results of several files are
// staged, and the originals of files being rewritten in place.
//
// Each registration is a slot, owned by the registrant, which releases it
// before the name or descriptors it points to go away. The first registration
// gives SIGINT, SIGTERM and SIGHUP a handler, except where a signal was
// ignored (nohup) or handled when the program started. The handler undoes
// every registration with async-signal-safe calls only (unlink, rmdir, the
// system's reading of a folder, pread, pwrite, ftruncate) and then ends the
// process by the signal's default action, so the parent still sees the
// signal. Single-threaded use.
#pragma once

#include <signal.h>

#include <cstddef>

namespace orvidan::num {

// Blocks the three signals while it lives: a file and its registration come
// into being, or go, together.
class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked();
  CleanupSignalsBlocked(const CleanupSignalsBlocked&) = delete;
  CleanupSignalsBlocked& operator=(const CleanupSignalsBlocked&) = delete;
  ~CleanupSignalsBlocked();

 private:
  sigset_t saved_;
};

// A fatal signal unlinks `name`, which must outlive the registration.
// Returns the slot, or -1 when all slots are taken.
int registerTemporaryName(const char* name);

// A fatal signal removes the folder `name`, which must outlive the
// registration, with the files in it. Returns the slot, or -1 when all
// slots are taken.
int registerTemporaryFolder(const char* name);

// A fatal signal copies all of `originalFd` back over `targetFd`.
// Returns the slot, or -1 when all slots are taken.
int registerRewrite(int targetFd, int originalFd);

// Ends the registration `slot` (nothing for -1).
void releaseCleanup(int slot);

// Makes `to` hold exactly the bytes of `from`, through `buffer` of `size`
// bytes, with positioned reads and writes (neither file offset moves).
// Async-signal-safe. Returns false, with errno set, when a call fails.
bool copyWholeFile(int from, int to, char* buffer, std::size_t size);

// Removes the folder `name` and the files in it (not folders within), through
// `buffer` of `size` bytes for the folder's entries. Async-signal-safe.
void removeFolderOfFiles(const char* name, char* buffer, std::size_t size);

}  // namespace orvidan::num

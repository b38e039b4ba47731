/*
 * Keeps a fixed table of what must be undone and walks it from a signal handler. claimSlot() fills
 * a free slot with the signals blocked and sees that the handler is installed; releaseCleanup()
 * frees the slot under the same kind of block. The handler cannot allocate memory, so copying a
 * file back and listing a folder share one static buffer.
 */
#include "signal_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvidan::num {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSlots = 8;
constexpr std::size_t kRestoreBufferBytes = 1 << 16;

enum SlotKind : int { kFree = 0, kName = 1, kRewrite = 2, kFolder = 3 };

// Written only with the signals blocked, so the handler never sees a slot
// half filled.
struct Slot {
  // The handler looks at this field first and uses the others only as the kind calls for.
  volatile sig_atomic_t kind = kFree;
  const char* name = nullptr;
  int target = -1;
  int original = -1;
};

Slot gSlots[kSlots];
// Aligned for the folder entries that removeFolderOfFiles reads into it.
alignas(struct dirent64) char gRestoreBuffer[kRestoreBufferBytes];
bool gHandlersInstalled = false;

extern "C" void onFatalSignal(int signal) {
  // Failures are not checked, so one slot that cannot be undone does not keep the rest from their
  // turn.
  for (Slot& slot : gSlots) {
    if (slot.kind == kName) {
      ::unlink(slot.name);
    } else if (slot.kind == kFolder) {
      removeFolderOfFiles(slot.name, gRestoreBuffer, kRestoreBufferBytes);
    } else if (slot.kind == kRewrite) {
      copyWholeFile(slot.original, slot.target, gRestoreBuffer, kRestoreBufferBytes);
    }
  }
  // The handler was installed with SA_RESETHAND: the signal, blocked while
  // the handler runs, is delivered again with its default action on return.
  ::raise(signal);
}

void installHandlers() {
  if (gHandlersInstalled) return;
  gHandlersInstalled = true;
  struct sigaction action {};
  action.sa_handler = onFatalSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  // All three signals wait while the handler runs; otherwise a SIGTERM during the cleanup for
  // SIGINT would start a second walk over the same slots and buffer.
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kSignals) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) != 0) continue;
    // SA_SIGINFO is tested first because sa_handler is meaningful only without it.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

int claimSlot(int kind, const char* name, int target, int original) {
  CleanupSignalsBlocked blocked;
  installHandlers();
  for (int i = 0; i < kSlots; ++i) {
    if (gSlots[i].kind != kFree) continue;
    gSlots[i].name = name;
    gSlots[i].target = target;
    gSlots[i].original = original;
    // The kind goes in last, once the fields it makes valid are set.
    gSlots[i].kind = kind;
    return i;
  }
  return -1;
}

}  // namespace

CleanupSignalsBlocked::CleanupSignalsBlocked() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int signal : kSignals) sigaddset(&blocked, signal);
  ::sigprocmask(SIG_BLOCK, &blocked, &saved_);
}

// Puts the earlier mask back instead of unblocking, so that blocks nest: releaseCleanup() called
// within OutputFolder::place() leaves the signals blocked until the outer object goes.
CleanupSignalsBlocked::~CleanupSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

int registerTemporaryName(const char* name) { return claimSlot(kName, name, -1, -1); }

int registerTemporaryFolder(const char* name) { return claimSlot(kFolder, name, -1, -1); }

int registerRewrite(int targetFd, int originalFd) {
  return claimSlot(kRewrite, nullptr, targetFd, originalFd);
}

void releaseCleanup(int slot) {
  if (slot < 0) return;
  CleanupSignalsBlocked blocked;
  gSlots[slot].kind = kFree;
}

bool copyWholeFile(int from, int to, char* buffer, std::size_t size) {
  // Emptied first, so that no tail of longer contents remains behind a shorter original.
  if (::ftruncate(to, 0) != 0) return false;
  off_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(from, buffer, size, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    ssize_t put = 0;
    while (put < got) {
      // A write may take only part of the block: if 40000 of 65536 bytes go out, the next call
      // writes the other 25536 at at + 40000.
      const ssize_t written = ::pwrite(to, buffer + put, static_cast<std::size_t>(got - put), at + put);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        // A write of zero bytes sets no errno, so one is supplied; retrying instead could loop
        // forever.
        if (written == 0) errno = EIO;
        return false;
      }
      put += written;
    }
    at += got;
  }
}

void removeFolderOfFiles(const char* name, char* buffer, std::size_t size) {
  const int folder = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    // Removing entries while the folder is read may hide others from the
    // same reading: the folder is read again until a reading removes none.
    for (bool removed = true; removed;) {
      removed = false;
      if (::lseek(folder, 0, SEEK_SET) != 0) break;
      for (;;) {
        const ssize_t got = ::getdents64(folder, buffer, size);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
          const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
          // Entries differ in length, so d_reclen leads to the next one. Advancing here also keeps
          // the continue below from staying on the same entry.
          at += entry->d_reclen;
          const char* file = entry->d_name;
          if (std::strcmp(file, ".") == 0 || std::strcmp(file, "..") == 0) continue;
          // The unlink stands left of the ||, so it runs even when removed is already true. A
          // folder within fails to unlink and does not set removed, so the outer loop still ends.
          removed = ::unlinkat(folder, file, 0) == 0 || removed;
        }
      }
    }
    ::close(folder);
  }
  ::rmdir(name);
}

}  // namespace orvidan::num

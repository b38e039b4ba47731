// Progress: a line on standard error that shows how far a long step of a
// command has come ("orvidan-num: trasovani 45 %"), rewritten in place. It
// appears only when standard error is a terminal and only once the command
// has run for about a second, so short runs, logs and pipes never see it;
// finish() (or the destructor) clears it, and so does every message of
// messages.h before it is printed.
//
// One Progress serves a whole command, step after step: main makes it, and
// the steps that have no Progress handed to them (the readers and writers of
// files) reach it through commandProgress(). Single-threaded.
#pragma once

#include <chrono>
#include <cstdint>

namespace orvidan::num {

class Progress {
 public:
  // The command's progress: shown when standard error is a terminal, the one
  // commandProgress() gives while it lives; the clock starts now. The wait
  // before the first line is a second, or the milliseconds of the
  // environment variable ORVIDAN_NUM_PROGRESS_DELAY_MS (for tests).
  Progress();
  // A progress of its own (for tests): `shown` forces the decision, the wait
  // is a second, and commandProgress() does not give it.
  explicit Progress(bool shown);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  // Reports that the step `what` (plain-ASCII Czech, a static string) has
  // done `done` of `total` units (`total` < 0: not known). Cheap enough to
  // call for every unit: the clock is read once in a few thousand calls and
  // the line rewritten at most a few times a second.
  void update(const char* what, std::int64_t done, std::int64_t total);

  // The same for a step that moves in blocks (of bytes or records): reads
  // the clock at every call, so call it once a block, not once a unit.
  // Without a known `total`, `done` counts bytes and the line shows
  // megabytes.
  void updateBlock(const char* what, std::int64_t done, std::int64_t total);

  // Clears the line, if one was shown.
  void finish();

  // Shows nothing from now on: for a process forked off the command whose
  // standard error is no longer the command's (worker_processes.h).
  void silence() {
    enabled_ = false;
    visible_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;

  void show(const char* what, std::int64_t done, std::int64_t total, bool bytes);

  bool enabled_ = false;
  bool visible_ = false;
  int shownLength_ = 0;
  Clock::duration quietStart_;
  Clock::time_point start_;
  Clock::time_point lastShown_;
  std::uint32_t calls_ = 0;
};

// The progress of the running command; one that never shows when there is
// none (a library call outside orvidan-num's main).
Progress& commandProgress();

}  // namespace orvidan::num

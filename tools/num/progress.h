// Progress: a line on standard error that shows how far a long step of a
// command has come ("orvidan-num: trasovani 45 %"), rewritten in place. It
// appears only when standard error is a terminal and only once the command
// has run for about a second, so short runs, logs and pipes never see it;
// finish() (or the destructor) clears it before the command's own messages.
// One Progress serves a whole command, step after step; single-threaded.
#pragma once

#include <chrono>
#include <cstdint>

namespace orvidan::num {

class Progress {
 public:
  // `shown` forces the decision instead of asking whether standard error is
  // a terminal (for tests); the clock starts now.
  Progress();
  explicit Progress(bool shown);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  // Reports that the step `what` (plain-ASCII Czech, a static string) has
  // done `done` of `total` units. Cheap enough to call for every unit: the
  // clock is read once in a few thousand calls and the line rewritten at
  // most a few times a second.
  void update(const char* what, std::int64_t done, std::int64_t total);

  // Clears the line, if one was shown.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;

  bool enabled_ = false;
  bool visible_ = false;
  Clock::time_point start_;
  Clock::time_point lastShown_;
  std::uint32_t calls_ = 0;
};

}  // namespace orvidan::num

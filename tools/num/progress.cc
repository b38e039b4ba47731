/*
 * Draws and erases a one-line progress display on standard error. An update passes the enabled
 * flag, the call count and the clock before it draws. finish() acts only while a line is visible,
 * so the destructor may follow an explicit call.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace orvidan::num {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
constexpr std::uint32_t kCallsPerClockRead = 4096;

}  // namespace

Progress::Progress() : Progress(::isatty(STDERR_FILENO) == 1) {}

Progress::Progress(bool shown) : enabled_(shown), start_(Clock::now()) {}

Progress::~Progress() { finish(); }

void Progress::update(const char* what, std::int64_t done, std::int64_t total) {
  // Lets through call 1, call 4097 and so on; the calls between cost just a counter step.
  if (!enabled_ || ++calls_ % kCallsPerClockRead != 1) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuietStart || (visible_ && now - lastShown_ < kRedrawEvery)) return;
  // The product is formed in double, so a large `done` cannot overflow an integer; a total of 0
  // shows 0 %.
  const int percent =
      total > 0 ? static_cast<int>(100 * static_cast<double>(done) / static_cast<double>(total)) : 0;
  std::fprintf(stderr, "\rorvidan-num: %s %3d %%   ", what, percent);
  std::fflush(stderr);
  visible_ = true;
  lastShown_ = now;
}

void Progress::finish() {
  if (!visible_) return;
  std::fprintf(stderr, "\r%60s\r", "");
  std::fflush(stderr);
  visible_ = false;
}

}  // namespace orvidan::num

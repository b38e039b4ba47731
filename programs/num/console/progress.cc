/*
 * Draws one status line on standard error, limits how often it is redrawn, and erases it. Both
 * update functions lead to show, which checks the clock before drawing and remembers the width
 * that finish later blanks. A default-constructed Progress registers itself in gCommand if the
 * place is free, and its hook lets a message erase the line before printing.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "messages.h"

namespace orvidan::num {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
constexpr std::uint32_t kCallsPerClockRead = 4096;
constexpr double kBytesPerMegabyte = 1e6;

Progress* gCommand = nullptr;

void clearCommandLine() {
  if (gCommand != nullptr) gCommand->finish();
}

// The wait before the first line: a second, or what the tests ask for.
std::chrono::steady_clock::duration quietStart() {
  const char* asked = std::getenv("ORVIDAN_NUM_PROGRESS_DELAY_MS");
  if (asked == nullptr || *asked == '\0') return kQuietStart;
  char* end = nullptr;
  const long milliseconds = std::strtol(asked, &end, 10);
  // Trailing text rejects the whole value: "250ms" stops at the 'm' and gives the usual second.
  if (*end != '\0' || milliseconds < 0) return kQuietStart;
  return std::chrono::milliseconds(milliseconds);
}

}  // namespace

Progress::Progress() : Progress(::isatty(STDERR_FILENO) == 1) {
  quietStart_ = quietStart();
  if (gCommand == nullptr) gCommand = this;
  setBeforeMessage(&clearCommandLine);
}

Progress::Progress(bool shown) : enabled_(shown), quietStart_(kQuietStart), start_(Clock::now()) {}

Progress::~Progress() {
  finish();
  // Only the registered object removes the hook; another one ending earlier leaves it in place.
  if (gCommand == this) {
    gCommand = nullptr;
    setBeforeMessage(nullptr);
  }
}

void Progress::update(const char* what, std::int64_t done, std::int64_t total) {
  // Calls 1, 4097, 8193 and so on pass; the counter's wrap at 2^32, a multiple of 4096, keeps that
  // rhythm.
  if (!enabled_ || ++calls_ % kCallsPerClockRead != 1) return;
  show(what, done, total, false);
}

void Progress::updateBlock(const char* what, std::int64_t done, std::int64_t total) {
  if (enabled_) show(what, done, total, true);
}

void Progress::show(const char* what, std::int64_t done, std::int64_t total, bool bytes) {
  const Clock::time_point now = Clock::now();
  // The redraw interval counts only while a line is visible, so one erased by a message returns at
  // the next call that gets here.
  if (now - start_ < quietStart_ || (visible_ && now - lastShown_ < kRedrawEvery)) return;
  char line[128];
  int length = 0;
  // A total of zero also goes to the branches below, which avoids dividing by it.
  if (total > 0) {
    const int percent = static_cast<int>(100 * static_cast<double>(done) / static_cast<double>(total));
    length = std::snprintf(line, sizeof line, "orvidan-num: %s %3d %%", what, percent);
  } else if (bytes) {
    length = std::snprintf(line, sizeof line, "orvidan-num: %s %.0f MB", what,
                           static_cast<double>(done) / kBytesPerMegabyte);
  } else {
    length = std::snprintf(line, sizeof line, "orvidan-num: %s %lld", what,
                           static_cast<long long>(done));
  }
  if (length < 0) return;
  // snprintf returns the length the full text needed, so a cut line is counted as the 127
  // characters it really holds.
  if (length >= static_cast<int>(sizeof line)) length = static_cast<int>(sizeof line) - 1;
  // Spaces after a shorter line cover the end of the one before it.
  const int cover = shownLength_ > length ? shownLength_ - length : 0;
  // After a line of 30 characters, one of 27 is followed by 3 spaces.
  std::fprintf(stderr, "\r%s%*s", line, cover, "");
  std::fflush(stderr);
  visible_ = true;
  shownLength_ = length;
  lastShown_ = now;
}

void Progress::finish() {
  if (!visible_) return;
  std::fprintf(stderr, "\r%*s\r", shownLength_, "");
  std::fflush(stderr);
  visible_ = false;
  shownLength_ = 0;
}

Progress& commandProgress() {
  static Progress quiet(false);
  return gCommand != nullptr ? *gCommand : quiet;
}

}  // namespace orvidan::num

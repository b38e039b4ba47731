// StdoutCapture: collects everything the process writes to standard output
// while it exists, for in-process tests of code that prints with printf and
// puts. File descriptor 1 points at an anonymous memory file meanwhile, so
// output of any length is kept and nothing reaches the terminal; the original
// standard output is back as soon as take() returns or the capture goes away.
//
// Not for nesting and not for threads. When the memory file cannot be had the
// capture aborts the process: a test without its output proves nothing.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvidan::testing {

class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    sink_ = ::memfd_create("orvidan-stdout", MFD_CLOEXEC);
    saved_ = ::dup(STDOUT_FILENO);
    if (sink_ < 0 || saved_ < 0 || ::dup2(sink_, STDOUT_FILENO) < 0) {
      std::fputs("StdoutCapture: cannot redirect standard output\n", stderr);
      std::abort();
    }
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  ~StdoutCapture() {
    restore();
    if (sink_ >= 0) ::close(sink_);
  }

  // Ends the capture and returns everything written since it began.
  std::string take() {
    restore();
    std::string text;
    if (sink_ < 0) return text;
    char buffer[4096];
    ::lseek(sink_, 0, SEEK_SET);
    for (ssize_t got; (got = ::read(sink_, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(sink_);
    sink_ = -1;
    return text;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

  int sink_ = -1;
  int saved_ = -1;
};

}  // namespace orvidan::testing

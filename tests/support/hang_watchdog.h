// Test support: turns a run that never ends into a failure that says what
// it was running. A thread of its own waits while the watchdog is armed;
// when an armed run outlasts its time, it prints the run's description and
// aborts the test binary (a thread stuck in the run cannot be stopped any
// other way). Arm and disarm only from the thread that made it; one watchdog
// serves any number of runs, one after another.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace orvidan::testing {

class HangWatchdog {
 public:
  HangWatchdog() : thread_([this] { watch(); }) {}
  HangWatchdog(const HangWatchdog&) = delete;
  HangWatchdog& operator=(const HangWatchdog&) = delete;
  ~HangWatchdog() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }

  void arm(std::string what, std::chrono::seconds allowed) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      what_ = std::move(what);
      deadline_ = std::chrono::steady_clock::now() + allowed;
      armed_ = true;
    }
    changed_.notify_one();
  }
  void disarm() {
    const std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (ending_) return;
      if (!armed_) {
        changed_.wait(lock);
        continue;
      }
      if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
          std::chrono::steady_clock::now() >= deadline_) {
        std::fprintf(stderr, "never ended: %s\n", what_.c_str());
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::string what_;
  std::chrono::steady_clock::time_point deadline_;
  bool armed_ = false;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace orvidan::testing

// MemorySampler: the largest anonymous resident memory (RssAnon of
// /proc/PID/status) a process reaches, sampled every 200 microseconds on a
// thread of the sampler's own from construction to stop(). The kernel keeps
// a high-water mark of the whole resident set only (VmHWM, ru_maxrss); this
// gives the anonymous part of it, to within what a sample can miss.
#pragma once

#include <sys/types.h>
#include <atomic>
#include <string>
#include <thread>

namespace orvidan::bench {

class MemorySampler {
 public:
  explicit MemorySampler(pid_t pid);
  MemorySampler(const MemorySampler&) = delete;
  MemorySampler& operator=(const MemorySampler&) = delete;
  ~MemorySampler();

  // Ends the sampling; returns the largest RssAnon seen, in bytes.
  long stop();

 private:
  std::string status_;  // the process's status file
  std::atomic<bool> running_{true};
  std::atomic<long> largest_{0};
  std::thread thread_;
};

// A field of the process's status file in bytes (VmHWM, RssAnon, RssFile...),
// -1 when it cannot be read.
long statusBytes(const std::string& statusFile, const char* field);

}  // namespace orvidan::bench

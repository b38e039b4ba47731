/*
 * Polls one field of a process's status file on a background thread and keeps the largest value in
 * an atomic, which stop() returns after joining the thread.
 */
#include "memory_sampler.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace orvidan::bench {

long statusBytes(const std::string& statusFile, const char* field) {
  std::FILE* file = std::fopen(statusFile.c_str(), "r");
  if (file == nullptr) return -1;
  char line[256];
  long kib = -1;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
      std::sscanf(line + length + 1, "%ld", &kib);
      break;
    }
  }
  std::fclose(file);
  return kib < 0 ? -1 : kib * 1024;
}

// The thread starts during construction; thread_ is declared last, so status_, running_ and
// largest_ are ready before it reads them.
MemorySampler::MemorySampler(pid_t pid)
    : status_("/proc/" + std::to_string(pid) + "/status"), thread_([this] {
        while (running_.load()) {
          const long anon = statusBytes(status_, "RssAnon");
          if (anon > largest_.load()) largest_.store(anon);
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      }) {}

MemorySampler::~MemorySampler() { stop(); }

// A second call, such as the destructor's, finds nothing to join and returns the same maximum.
long MemorySampler::stop() {
  running_.store(false);
  if (thread_.joinable()) thread_.join();
  return largest_.load();
}

}  // namespace orvidan::bench

// WorkerTeam: a few threads kept for the passes of building the index, each
// pass split into independent shares.
//
// A team of n runs work(t) once for every t in [0, size()) at each run():
// t = 0 on the calling thread, the others on the team's own threads,
// started once by the constructor and joined by the destructor, so a build's
// passes do not pay for starting threads each. A thread that cannot be
// started leaves the team smaller (size() is then below n, at least 1): the
// work is done in any case, with fewer threads. Starting them throws nothing
// (the threads are the system's, their records the team's own blocks): where
// the thread-local block of a first exception cannot be had, as when memory
// runs out while threads start, the C library would end the process rather
// than throw. Only the thread that made the
// team calls run(); `work` must not throw, and its shares must only touch
// memory no other share touches, or synchronise themselves. run() returning
// orders everything the shares wrote before whatever its caller does next.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "heap_array.h"

namespace orvidan {

// The number of CPUs in the calling thread's affinity mask (at least 1): what
// `taskset` or a container grants the process, not what the machine has.
int affinityCpuCount();

class WorkerTeam {
 public:
  explicit WorkerTeam(int threads);
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;
  ~WorkerTeam();

  int size() const { return running_ + 1; }
  // Calls work(t) for every share; `work` is any callable taking an int, used
  // in place (nothing is copied or allocated).
  template <class Work>
  void run(const Work& work) {
    runShares(&work, [](const void* context, int t) { (*static_cast<const Work*>(context))(t); });
  }

 private:
  using Share = void (*)(const void* context, int t);
  // What a thread of the team is started with.
  struct Member {
    WorkerTeam* team;
    int t;
  };
  static void* start(void* member);
  void runShares(const void* context, Share share);
  void serve(int t);

  HeapArray<pthread_t> threads_;  // the first running_ are started
  HeapArray<Member> members_;
  int running_ = 0;
  std::mutex mutex_;
  std::condition_variable started_;   // a new run, or the end
  std::condition_variable finished_;  // the last share of a run returned
  const void* context_ = nullptr;     // the current run's work
  Share share_ = nullptr;
  std::uint64_t runs_ = 0;  // runs begun
  int busy_ = 0;            // shares of the current run still working
  bool ending_ = false;
};

}  // namespace orvidan

/*
 * Hands one callback to a set of waiting threads through fields guarded by a single mutex, runs
 * share 0 on the caller, then sleeps until the busy count reaches zero. Workers compare the run
 * counter with the last run they served, so a spurious wake-up starts nothing.
 */
#include "worker_threads.h"

#include <sched.h>

#include <new>
#include <system_error>

namespace orvidan {

int affinityCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Also fails when the kernel's CPU mask is wider than cpu_set_t.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

WorkerTeam::WorkerTeam(int threads) {
  try {
    threads_.reserve(static_cast<std::size_t>(threads > 1 ? threads - 1 : 0));
  } catch (const std::bad_alloc&) {
    return;  // a team of the calling thread alone
  }
  for (int t = 1; t < threads; ++t) {
    try {
      threads_.emplace_back([this, t] { serve(t); });
    } catch (const std::system_error&) {
      // Stopping at the first failure keeps share numbers contiguous, from 1 to size() - 1.
      break;
    } catch (const std::bad_alloc&) {
      break;
    }
  }
}

WorkerTeam::~WorkerTeam() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerTeam::runShares(const void* context, Share share) {
  if (threads_.empty()) {
    share(context, 0);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    context_ = context;
    share_ = share;
    busy_ = static_cast<int>(threads_.size());
    ++runs_;
  }
  started_.notify_all();
  share(context, 0);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return busy_ == 0; });
  context_ = nullptr;
  share_ = nullptr;
}

void WorkerTeam::serve(int t) {
  std::uint64_t done = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    // A thread that first gets here after run 1 began sees 1 != 0 and serves it without needing
    // the notification.
    started_.wait(lock, [&] { return ending_ || runs_ != done; });
    if (ending_) return;
    done = runs_;
    const void* context = context_;
    const Share share = share_;
    // Released so that shares can overlap.
    lock.unlock();
    share(context, t);
    lock.lock();
    if (--busy_ == 0) finished_.notify_one();
  }
}

}  // namespace orvidan

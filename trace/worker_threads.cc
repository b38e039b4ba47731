/*
 * Keeps threads waiting between passes and hands them each pass through fields guarded by one
 * mutex. The caller posts the work, raises the run count and does share 0 itself; each thread
 * notices the new count, works unlocked, then counts itself off, which releases the caller.
 */
#include "worker_threads.h"

#include <sched.h>

namespace orvidan {

int affinityCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

WorkerTeam::WorkerTeam(int threads) {
  const int others = threads > 1 ? threads - 1 : 0;
  if (!threads_.allocate(others) || !members_.allocate(others)) return;  // the caller alone
  for (int t = 1; t < threads; ++t) {
    members_[running_] = Member{this, t};
    // Stopping at the first failure keeps share numbers gapless: of 4 asked, if t = 3 fails,
    // shares 0 to 2 remain.
    if (::pthread_create(&threads_[running_], nullptr, start, &members_[running_]) != 0) break;
    ++running_;
  }
}

WorkerTeam::~WorkerTeam() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  started_.notify_all();
  for (int i = 0; i < running_; ++i) ::pthread_join(threads_[i], nullptr);
}

void* WorkerTeam::start(void* member) {
  const Member& m = *static_cast<const Member*>(member);
  m.team->serve(m.t);
  return nullptr;
}

void WorkerTeam::runShares(const void* context, Share share) {
  if (running_ == 0) {
    share(context, 0);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    context_ = context;
    share_ = share;
    busy_ = running_;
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
    // A thread arriving after the first run was posted still joins it: its done is 0, runs_
    // already 1.
    started_.wait(lock, [&] { return ending_ || runs_ != done; });
    if (ending_) return;
    done = runs_;
    const void* context = context_;
    const Share share = share_;
    lock.unlock();
    share(context, t);
    lock.lock();
    if (--busy_ == 0) finished_.notify_one();
  }
}

}  // namespace orvidan

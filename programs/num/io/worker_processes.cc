#include "worker_processes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "interrupted_calls.h"
#include "messages.h"
#include "progress.h"
#include "system_calls.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kNoTask = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kMessageBlock = 4096;

// One child, as the command sees it.
struct Worker {
  pid_t pid = -1;
  FileDescriptor numbers;   // the command's end of the task numbers
  FileDescriptor outcomes;  // the command's end of the outcomes
  FileDescriptor messages;  // the command's end of the child's standard error
  std::size_t task = kNoTask;
  std::string text;     // what the child wrote while running `task`
  TaskOutcome outcome;  // the outcome as its bytes arrive
  std::size_t outcomeBytes = 0;
};

bool makePipe(FileDescriptor& readEnd, FileDescriptor& writeEnd) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd = FileDescriptor(ends[0]);
  writeEnd = FileDescriptor(ends[1]);
  return true;
}

// Reads exactly `size` bytes; false at the end of the pipe or on an error.
bool readWhole(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = retryInterrupted([&] { return ::read(fd, bytes, size); });
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// The child's life: runs the tasks whose numbers arrive until their pipe
// closes, sending back each outcome. Never returns.
[[noreturn]] void serve(int numbers, int outcomes, const TaskRun& run) {
  commandProgress().silence();
  for (;;) {
    std::uint64_t task = 0;
    if (!readWhole(numbers, &task, sizeof task)) ::_exit(0);
    TaskOutcome outcome;
    const auto start = std::chrono::steady_clock::now();
    try {
      outcome.done = run(static_cast<std::size_t>(task), outcome);
    } catch (const std::bad_alloc&) {
      reportError("nedostatek pameti");
      outcome.done = false;
    }
    outcome.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fflush(stdout);
    std::fflush(stderr);
    int errorNumber = 0;
    if (writeFully(outcomes, &outcome, sizeof outcome, errorNumber) !=
        static_cast<std::int64_t>(sizeof outcome)) {
      ::_exit(1);
    }
  }
}

// Forks the child of `slot`; false when the system refuses.
bool start(std::vector<Worker>& workers, std::size_t slot, const TaskRun& run) {
  FileDescriptor numbersIn, numbersOut, outcomesIn, outcomesOut, messagesIn, messagesOut;
  if (!makePipe(numbersIn, numbersOut) || !makePipe(outcomesIn, outcomesOut) ||
      !makePipe(messagesIn, messagesOut)) {
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    for (Worker& other : workers) {
      other.numbers.close();
      other.outcomes.close();
      other.messages.close();
    }
    numbersOut.close();
    outcomesIn.close();
    messagesIn.close();
    if (::dup2(messagesOut.get(), STDERR_FILENO) < 0) ::_exit(1);
    messagesOut.close();
    serve(numbersIn.get(), outcomesOut.get(), run);
  }
  Worker& worker = workers[slot];
  worker = Worker();
  worker.pid = pid;
  worker.numbers = std::move(numbersOut);
  worker.outcomes = std::move(outcomesIn);
  worker.messages = std::move(messagesIn);
  ::fcntl(worker.messages.get(), F_SETFL, O_NONBLOCK);
  return true;
}

// Hands `task` to the idle `worker`.
void give(Worker& worker, std::size_t task) {
  worker.task = task;
  worker.text.clear();
  worker.outcomeBytes = 0;
  const std::uint64_t number = task;
  int errorNumber = 0;
  // A child that died meanwhile shows as the end of its outcomes.
  writeFully(worker.numbers.get(), &number, sizeof number, errorNumber);
}

// Reads what the child's standard error holds now; false at its end.
bool drainMessages(Worker& worker) {
  char block[kMessageBlock];
  for (;;) {
    const ssize_t got =
        retryInterrupted([&] { return ::read(worker.messages.get(), block, sizeof block); });
    if (got > 0) {
      worker.text.append(block, static_cast<std::size_t>(got));
      continue;
    }
    if (got == 0) {
      worker.messages.close();
      return false;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

// Waits for the ended child and returns the signal that killed it, or 0.
int reap(Worker& worker) {
  int status = 0;
  const pid_t ended = retryInterrupted([&] { return ::waitpid(worker.pid, &status, 0); });
  worker.pid = -1;
  worker.numbers.close();
  worker.outcomes.close();
  if (worker.messages.isOpen()) drainMessages(worker);
  worker.messages.close();
  return ended > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

}  // namespace

bool runInWorkers(std::size_t tasks, int workerCount, const TaskRun& run,
                  const TaskFinished& finished) {
  const std::size_t slots =
      std::min(tasks, static_cast<std::size_t>(workerCount < 1 ? 1 : workerCount));
  std::vector<Worker> workers(slots);
  std::size_t next = 0;
  std::size_t ended = 0;
  bool failed = false;
  int failure = 0;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    if (!start(workers, slot, run)) {
      failed = true;
      failure = errno;
      break;
    }
    give(workers[slot], next++);
  }
  std::vector<pollfd> polled;
  std::vector<std::size_t> owners;
  while (ended < next) {
    polled.clear();
    owners.clear();
    for (std::size_t slot = 0; slot < slots; ++slot) {
      const Worker& worker = workers[slot];
      if (worker.pid < 0) continue;
      polled.push_back({worker.outcomes.get(), POLLIN, 0});
      owners.push_back(slot);
      if (worker.messages.isOpen()) {
        polled.push_back({worker.messages.get(), POLLIN, 0});
        owners.push_back(slot);
      }
    }
    if (retryInterrupted([&] { return ::poll(polled.data(), polled.size(), -1); }) < 0) {
      failed = true;
      failure = errno;
      break;
    }
    for (std::size_t p = 0; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      Worker& worker = workers[owners[p]];
      if (worker.pid < 0) continue;
      if (polled[p].fd == worker.messages.get()) {
        drainMessages(worker);
        continue;
      }
      auto* bytes = reinterpret_cast<char*>(&worker.outcome);
      const ssize_t got = retryInterrupted([&] {
        return ::read(worker.outcomes.get(), bytes + worker.outcomeBytes,
                      sizeof worker.outcome - worker.outcomeBytes);
      });
      if (got > 0) {
        worker.outcomeBytes += static_cast<std::size_t>(got);
        if (worker.outcomeBytes < sizeof worker.outcome) continue;
        // Everything the child wrote before its outcome is in the pipe now.
        if (worker.messages.isOpen()) drainMessages(worker);
        finished(worker.task, worker.outcome, worker.text);
        ++ended;
        worker.task = kNoTask;
        if (next < tasks) {
          give(worker, next++);
        } else {
          worker.numbers.close();
        }
        continue;
      }
      // The child has ended: after its last task, or during one.
      const std::size_t task = worker.task;
      const int signal = reap(worker);
      if (task == kNoTask) continue;
      TaskOutcome lost;
      lost.signal = signal;
      finished(task, lost, worker.text);
      ++ended;
      if (next < tasks && !failed) {
        if (start(workers, owners[p], run)) {
          give(workers[owners[p]], next++);
        } else {
          failed = true;
          failure = errno;
        }
      }
    }
  }
  for (Worker& worker : workers) {
    if (worker.pid >= 0) {
      worker.numbers.close();
      reap(worker);
    }
  }
  if (failed || next < tasks) {
    reportError("davku nelze dokoncit: nelze spustit dalsi proces (%s)",
                describeSystemError(failure));
    return false;
  }
  return true;
}

}  // namespace orvidan::num

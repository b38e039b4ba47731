// Worker processes for a batch of tasks that must not disturb one another:
// runInWorkers forks up to `workers` children of the command, hands out
// task numbers one at a time to whichever child is idle, and gathers what
// each task reports. A child's standard error goes to a pipe that the
// command reads, so the messages of one task arrive together; a task that
// fails, runs out of memory or kills its child fails alone, and a dead
// child is replaced while tasks remain.
//
// The command stays single-threaded: it polls the children's pipes and
// calls `finished` on its own thread, in the order the tasks end. A child
// runs `run` for every number it receives, on its copy of the command's
// memory, and ends (without running the command's exit handlers) when the
// command closes its pipe of numbers. runInWorkers flushes the standard
// streams before it forks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace orvidan::num {

// What one task reports back: whether it succeeded and its own figures.
struct TaskOutcome {
  bool done = false;             // the task reported success
  int signal = 0;                // its child died of this signal (done is then false)
  std::int64_t figures[6] = {};  // the task's figures, their meaning the caller's
  double seconds = 0.0;          // the task's time in its child
};

// Runs task `task` in a child and fills `outcome` (figures, done); the
// child's messages go to standard error as usual.
using TaskRun = std::function<bool(std::size_t task, TaskOutcome& outcome)>;

// Receives, in the command, the outcome of `task` and the bytes its child
// wrote to standard error while it ran.
using TaskFinished =
    std::function<void(std::size_t task, const TaskOutcome& outcome, std::string_view messages)>;

// Runs tasks 0 .. tasks - 1 in at most `workers` (>= 1) children. Returns
// false after reporting when no child can be started or the pipes fail;
// `finished` has then been called for every task that ended.
bool runInWorkers(std::size_t tasks, int workers, const TaskRun& run, const TaskFinished& finished);

}  // namespace orvidan::num

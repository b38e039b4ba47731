// runInWorkers: every task once with its own figures and messages, a task
// that kills its worker or runs out of memory failing alone while a new
// worker takes the rest, and messages larger than a pipe holds.
#include "worker_processes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace orvidan::num {
namespace {

struct Ended {
  int calls = 0;
  TaskOutcome outcome;
  std::string messages;
};

// Runs `tasks` tasks in `workers` workers, task t reporting figure 3 t and
// the line "task t" unless `special` does something else with it first.
std::vector<Ended> runAll(std::size_t tasks, int workers, bool (*special)(std::size_t task)) {
  std::vector<Ended> ended(tasks);
  const bool ran = runInWorkers(
      tasks, workers,
      [&](std::size_t task, TaskOutcome& outcome) {
        if (special != nullptr && !special(task)) return false;
        std::fprintf(stderr, "task %zu\n", task);
        outcome.figures[0] = 3 * static_cast<std::int64_t>(task);
        return true;
      },
      [&](std::size_t task, const TaskOutcome& outcome, std::string_view messages) {
        ended[task].calls += 1;
        ended[task].outcome = outcome;
        ended[task].messages = messages;
      });
  EXPECT_TRUE(ran);
  return ended;
}

TEST(WorkerProcesses, EveryTaskOnceWithItsFiguresAndMessages) {
  for (const int workers : {1, 3, 64}) {
    const std::vector<Ended> ended = runAll(40, workers, nullptr);
    for (std::size_t t = 0; t < ended.size(); ++t) {
      EXPECT_EQ(ended[t].calls, 1) << t;
      EXPECT_TRUE(ended[t].outcome.done);
      EXPECT_EQ(ended[t].outcome.figures[0], 3 * static_cast<std::int64_t>(t));
      EXPECT_EQ(ended[t].messages, "task " + std::to_string(t) + "\n");
    }
  }
  EXPECT_TRUE(runAll(0, 4, nullptr).empty());
}

TEST(WorkerProcesses, ATaskThatKillsItsWorkerOrRunsOutOfMemoryFailsAlone) {
  const std::vector<Ended> ended = runAll(12, 2, [](std::size_t task) {
    if (task == 3 || task == 4) {
      std::fprintf(stderr, "before the end\n");
      std::raise(SIGKILL);
    }
    if (task == 7) throw std::bad_alloc();
    return task != 9;
  });
  for (std::size_t t = 0; t < ended.size(); ++t) {
    EXPECT_EQ(ended[t].calls, 1) << t;
    const bool fails = t == 3 || t == 4 || t == 7 || t == 9;
    EXPECT_EQ(ended[t].outcome.done, !fails) << t;
    EXPECT_EQ(ended[t].outcome.signal, t == 3 || t == 4 ? SIGKILL : 0) << t;
  }
  EXPECT_EQ(ended[3].messages, "before the end\n");
  EXPECT_EQ(ended[7].messages, "orvidan-num: Chyba: nedostatek pameti\n");
  EXPECT_EQ(ended[9].messages, "");
  EXPECT_EQ(ended[11].messages, "task 11\n");
}

TEST(WorkerProcesses, MessagesLargerThanAPipeHolds) {
  const std::vector<Ended> ended = runAll(3, 3, [](std::size_t task) {
    for (int line = 0; line < 20000; ++line)
      std::fprintf(stderr, "%zu: a line of some length\n", task);
    return true;
  });
  for (std::size_t t = 0; t < ended.size(); ++t) {
    EXPECT_EQ(ended[t].messages.size(), 20000 * std::string("0: a line of some length\n").size() +
                                            std::string("task 0\n").size());
  }
}

}  // namespace
}  // namespace orvidan::num

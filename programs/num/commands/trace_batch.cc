/*
 * Traces many files in worker processes and gathers their results into one table.
 * checkBatchOptions must accept the command line first. runTraceBatch then derives the target
 * names, checks them as a set, makes the folder and shares out the CPUs before any worker starts.
 * Each worker runs traceInto for one source and passes its figures back in a TaskOutcome; the
 * completion callback stores them by task index, prints the worker's messages and moves the
 * progress line. Because of that index the final table follows the command line, whatever order
 * the files finish in.
 */
#include "trace_batch.h"

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "format_table.h"
#include "messages.h"
#include "progress.h"
#include "table_target.h"
#include "target_scale.h"
#include "trace_input.h"
#include "trace_table.h"
#include "unnamed_file.h"
#include "worker_processes.h"

namespace orvidan::num {
namespace {

// The figures of a file in TaskOutcome::figures.
enum Figure { kPoints, kRecords, kUntraced, kIslets };

// The file in `folder` that `source` is traced to: its own name, the
// extension replaced by `extension` when given.
std::string targetOf(const char* source, const char* folder, const char* extension) {
  // With folder "out" and extension "las", "data/pole.v2.num" becomes "out/pole.v2.las": only the
  // text after the last dot is replaced. A name whose only dot comes first, such as ".pole", isn't
  // cut and becomes ".pole.las".
  const char* slash = std::strrchr(source, '/');
  std::string name = slash == nullptr ? source : slash + 1;
  if (extension != nullptr) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    name.append(".").append(extension);
  }
  std::string target = folder;
  if (target.back() != '/') target += '/';
  return target + name;
}

// Counts the CPUs this process may run on, which can be fewer than the machine has. If the mask
// can't be read, one CPU is assumed, so the result is at least 1 and can be divided by.
int cpusOfAffinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// The folder exists (made when missing) and may be written.
bool folderReady(const char* folder) {
  struct stat status {};
  // Makes one level only; a missing parent folder makes mkdir fail and is reported.
  if (::stat(folder, &status) != 0 && ::mkdir(folder, 0777) != 0) {
    reportError("slozku '%s' nelze vytvorit (%s)", folder, describeSystemError(errno));
    return false;
  }
  // The first stat also succeeds for an ordinary file, so the kind is tested here, for an existing
  // path and a new folder alike.
  if (::stat(folder, &status) != 0 || !S_ISDIR(status.st_mode)) {
    reportError("'%s' neni slozka", folder);
    return false;
  }
  // Creating files in a folder takes both the write and the search permission. Testing them here
  // gives one message instead of one from each worker.
  if (::access(folder, W_OK | X_OK) != 0) {
    reportError("do slozky '%s' nelze zapisovat (%s)", folder, describeSystemError(errno));
    return false;
  }
  return true;
}

// No two sources go to one target, and no target is one of the sources.
bool targetsDistinct(const std::vector<const char*>& sources,
                     const std::vector<std::string>& targets) {
  // Sorting indices instead of the names keeps each target tied to its source for the message, and
  // brings equal targets side by side. "a/pole.num" and "b/pole.num" collide this way, and so does
  // one source given twice.
  std::vector<std::size_t> order(targets.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return targets[a] < targets[b]; });
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (targets[order[k - 1]] == targets[order[k]]) {
      reportError("soubory '%s' a '%s' by sly do tehoz cile '%s'", sources[order[k - 1]],
                  sources[order[k]], targets[order[k]].c_str());
      return false;
    }
  }
  // Sources are compared with targets by device and inode, so a target that reaches a source
  // through a link or another spelling of the path is found too.
  std::vector<std::pair<std::pair<dev_t, ino_t>, std::size_t>> read;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    struct stat status {};
    if (::stat(sources[i], &status) == 0 && S_ISREG(status.st_mode)) {
      read.push_back({{status.st_dev, status.st_ino}, i});
    }
  }
  std::sort(read.begin(), read.end());
  for (const std::string& target : targets) {
    struct stat status {};
    // A target that doesn't exist yet can't be one of the sources.
    if (::stat(target.c_str(), &status) != 0) continue;
    // Index 0 is the smallest second part a pair can have, so the search lands on the first source
    // with this device and inode, if there is one.
    const auto found = std::lower_bound(
        read.begin(), read.end(),
        std::make_pair(std::make_pair(status.st_dev, status.st_ino), std::size_t{0}));
    if (found != read.end() && found->first.first == status.st_dev &&
        found->first.second == status.st_ino) {
      reportError("vystup '%s' je tentyz soubor jako vstup '%s'", target.c_str(),
                  sources[found->second]);
      return false;
    }
  }
  return true;
}

// Traces `source` into `target` as trace SOURCE TARGET does, in a worker.
bool traceInto(const char* source, const char* target, const CommandLine& line,
               const TraceRequest& request, TaskOutcome& outcome) {
  const Format* format = sourceFormat(source, line.readOptions());
  if (format == nullptr) return false;
  TraceInput points(shownName(source, "standardni vstup"), folderOf(target));
  if (!openTraceInput(*format, source, line.readOptions(), points)) return false;
  TableTarget result;
  if (!result.open(target)) return false;
  TraceKeeping keep;
  keep.attributes = true;
  // Restarts are kept only for a GIS target; for other formats the write below gets null in their
  // place.
  keep.restarts = targetFormat(target).id == FormatId::gis;
  // Workers show no progress of their own, since runTraceBatch keeps a single line for the whole
  // batch.
  Progress quiet(false);
  TracedTable traced;
  // The steps stop at the first failure and the commit comes last, so a target is put in place
  // only after it has been written completely.
  if (!traceInput(points, request, keep, quiet, traced, nullptr) ||
      !chooseTargetScale(target, traced.centroids, result) ||
      !result.write(traced.centroids, quiet, "zapis centroidu",
                    keep.restarts ? &traced.summary.restarts : nullptr) ||
      !commitTargets({&result})) {
    return false;
  }
  // The figures are set only once the target is committed, so a failed file adds none from here to
  // the totals.
  outcome.figures[kPoints] = traced.summary.points;
  outcome.figures[kRecords] = traced.summary.records;
  outcome.figures[kUntraced] = traced.summary.untraced;
  outcome.figures[kIslets] = traced.summary.islets;
  return true;
}

// The printed width of a number, sign included: snprintf with no buffer writes nothing and returns
// the length.
int digits(long long value) { return std::snprintf(nullptr, 0, "%lld", value); }

// The summary table on standard output: a row a file, in the command line's
// order, and the totals with the batch's own time.
void printTable(const std::vector<const char*>& sources, const std::vector<TaskOutcome>& outcomes,
                double seconds) {
  // The heads stand in the order of Figure, and the arrays and loops here count four; a new figure
  // has to be added to all of them.
  static constexpr const char* kHeads[] = {"bodu", "centroidu", "netrasovanych", "ostruvku"};
  long long totals[4] = {};
  int fileWidth = static_cast<int>(std::strlen("celkem"));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    fileWidth = std::max(fileWidth, static_cast<int>(std::strlen(sources[i])));
    for (int f = 0; f < 4; ++f) totals[f] += outcomes[i].figures[f];
  }
  int widths[4];
  for (int f = 0; f < 4; ++f) {
    // Counts aren't negative, so the total is at least as wide as any row's figure and sets the
    // column width together with the head.
    widths[f] = std::max(static_cast<int>(std::strlen(kHeads[f])), digits(totals[f]));
  }
  std::printf("%-*s", fileWidth, "soubor");
  for (int f = 0; f < 4; ++f) std::printf("  %*s", widths[f], kHeads[f]);
  std::printf("  %9s\n", "cas (s)");
  auto row = [&](const char* name, const long long* figures, double time) {
    std::printf("%-*s", fileWidth, name);
    for (int f = 0; f < 4; ++f) std::printf("  %*lld", widths[f], figures[f]);
    std::printf("  %9.3f\n", time);
  };
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!outcomes[i].done) {
      std::printf("%-*s  chyba\n", fileWidth, sources[i]);
      continue;
    }
    long long figures[4];
    for (int f = 0; f < 4; ++f) figures[f] = outcomes[i].figures[f];
    row(sources[i], figures, outcomes[i].seconds);
  }
  // The last time is the elapsed time of the batch, not the sum of the rows; with several workers
  // it can be shorter than that sum.
  row("celkem", totals, seconds);
}

}  // namespace

bool checkBatchOptions(const CommandLine& line) {
  if (line.batchFolder == nullptr) {
    // Zero jobs means that --jobs wasn't given; runTraceBatch then starts from the number of CPUs.
    if (line.batchExtension == nullptr && line.jobs == 0) return true;
    reportError("volby --as a --jobs patri k prikazu trace jen spolu s --to");
    return usageError();
  }
  if (line.untraced != nullptr) {
    reportError("volba --untraced nejde spolu s --to");
    return usageError();
  }
  for (const char* source : line.sources) {
    if (std::strcmp(source, "-") == 0) {
      reportError("davka cte jen pojmenovane soubory, ne standardni vstup");
      return usageError();
    }
  }
  return true;
}

int runTraceBatch(const CommandLine& line) {
  const std::vector<const char*>& sources = line.sources;
  std::vector<std::string> targets;
  targets.reserve(sources.size());
  for (const char* source : sources) {
    targets.push_back(targetOf(source, line.batchFolder, line.batchExtension));
  }
  // The targets first, so that a refused batch makes no folder.
  if (!targetsDistinct(sources, targets) || !folderReady(line.batchFolder)) return 1;

  const int cpus = cpusOfAffinity();
  // On 8 CPUs with 3 sources and no --jobs, 8 jobs are cut to 3 and each trace gets 8 / 3 = 2
  // threads. With --jobs 20 the limit is again 8. Both lower bounds of 1 keep the division defined
  // and the thread count positive.
  int jobs = std::min(line.jobs > 0 ? line.jobs : cpus, cpus);
  jobs = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(jobs), sources.size()));
  TraceRequest request = line.tracing;
  request.threads = std::max(1, cpus / std::max(1, jobs));

  Progress& progress = commandProgress();
  std::vector<TaskOutcome> outcomes(sources.size());
  std::size_t finished = 0;
  std::size_t failed = 0;
  const auto start = std::chrono::steady_clock::now();
  const bool ran = runInWorkers(
      sources.size(), jobs,
      [&](std::size_t task, TaskOutcome& outcome) {
        return traceInto(sources[task], targets[task].c_str(), line, request, outcome);
      },
      [&](std::size_t task, const TaskOutcome& outcome, std::string_view messages) {
        outcomes[task] = outcome;
        // The progress line is ended before the worker's messages are written, so that the two
        // don't run together on the terminal; updateBlock below draws it again.
        progress.finish();
        std::fwrite(messages.data(), 1, messages.size(), stderr);
        // A worker killed by a signal may have had no chance to explain itself, so the signal is
        // reported here. The generic message serves a failure that left no text, so no failed file
        // goes unmentioned.
        if (outcome.signal != 0) {
          reportError("soubor '%s': zpracovani skoncilo signalem %d", sources[task],
                      outcome.signal);
        } else if (!outcome.done && messages.empty()) {
          reportError("soubor '%s' se nepodarilo trasovat", sources[task]);
        }
        failed += outcome.done ? 0 : 1;
        progress.updateBlock("davka souboru", static_cast<std::int64_t>(++finished),
                             static_cast<std::int64_t>(sources.size()));
      });
  progress.finish();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printTable(sources, outcomes, seconds);
  if (failed > 0) {
    reportError("trasovani selhalo u %zu z %zu souboru", failed, sources.size());
  }
  // Both tests are needed: ran covers the run of the workers as a whole, failed the single files.
  return ran && failed == 0 ? 0 : 1;
}

}  // namespace orvidan::num

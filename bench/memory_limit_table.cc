// memory_limit_table: orvidan on a uniform field of POINTS points (cyd 0.2,
// about ten points a gather), free and inside a memory cgroup of LIMIT MiB
// (a child of this process's own, as a container with a memory limit runs
// it), RUNS times each, taken in turn. Prints one Markdown row: the median
// wall times, the median of the pairs' ratios, the free run's peak resident
// set, the limited run's and its cgroup's peak, whether any limited run was
// killed, and whether every run's records and console lines are the free
// run's byte for byte. With LIMIT 0 it runs free only, RUNS times.
//
// Usage: memory_limit_table ORVIDAN WORKDIR POINTS LIMIT_MIB [RUNS]
// The field (16 bytes a point) and the outputs are written in WORKDIR and
// removed; WORKDIR needs room for the field, the outputs and, for the runs
// on disk, the index (about 26 bytes a point, in $TMPDIR or /tmp).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "field_generator.h"
#include "memory_cgroup.h"

namespace {

struct Run {
  double seconds = 0.0;
  long long peakBytes = 0;  // the process's resident high-water mark
  int status = -1;          // exit status, -1 when a signal ended it
};

// Runs orvidan once, in `cgroup` when not empty, its console lines to
// `console`.
Run runOnce(const std::vector<std::string>& command, const std::string& cgroup,
            const std::string& console) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (!cgroup.empty()) std::ofstream(cgroup + "/cgroup.procs") << ::getpid() << std::flush;
    const int out = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  Run run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakBytes = usage.ru_maxrss * 1024LL;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: memory_limit_table ORVIDAN WORKDIR POINTS LIMIT_MIB [RUNS]\n");
    return 2;
  }
  const std::string orvidan = argv[1];
  const std::string dir = argv[2];
  const std::int64_t points = std::atoll(argv[3]);
  const long long limitMib = std::atoll(argv[4]);
  const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 3;
  const std::string field = dir + "/memory_limit_field.num";
  // Both runs write the same output, so that their console lines agree.
  const std::string output = dir + "/memory_limit_traced.num";
  const std::string console = dir + "/memory_limit_console.txt";
  if (orvidan::bench::writeField(field, orvidan::bench::FieldFamily::kUniform, points, 1) != 0) {
    return 1;
  }
  char rd[64];
  std::snprintf(rd, sizeof rd, "%.17g", orvidan::bench::radiusForDensity(points, 0.2, 10));
  const std::vector<std::string> command = {orvidan, "-fic", field,  "-foc", output,
                                            "-rd",   rd,     "-cyd", "0.2"};
  orvidan::testing::MemoryCgroup cgroup(limitMib << 20);
  if (limitMib > 0 && !cgroup.usable()) {
    std::fprintf(stderr, "memory_limit_table: %s\n", cgroup.reason().c_str());
    return 1;
  }
  std::vector<double> freeSeconds;
  std::vector<double> limitedSeconds;
  std::vector<double> ratios;
  long long freePeak = 0;
  long long limitedPeak = 0;
  bool killed = false;
  bool same = true;
  std::string records;
  std::string lines;
  for (int round = 0; round < runs; ++round) {
    const Run a = runOnce(command, "", console);
    freeSeconds.push_back(a.seconds);
    freePeak = std::max(freePeak, a.peakBytes);
    const std::string freeLines = contents(console);
    if (round == 0) {
      records = contents(output);
      lines = freeLines;
    }
    same = same && a.status == 0 && freeLines == lines;
    std::remove(output.c_str());
    if (limitMib == 0) continue;
    const Run b = runOnce(command, cgroup.folder(), console);
    limitedSeconds.push_back(b.seconds);
    ratios.push_back(b.seconds / a.seconds);
    limitedPeak = std::max(limitedPeak, b.peakBytes);
    killed = killed || b.status != 0;
    same = same && b.status == 0 && contents(console) == lines && contents(output) == records;
    std::remove(output.c_str());
  }
  const double n = static_cast<double>(points);
  std::printf("| %lld | %s | %.3g s | %.1f |", static_cast<long long>(points),
              limitMib > 0 ? (std::to_string(limitMib) + " MiB").c_str() : "none",
              median(freeSeconds), static_cast<double>(freePeak) / n);
  if (limitMib > 0) {
    std::printf(" %.3g s | %.2f | %.1f | %.0f MiB | %s |", median(limitedSeconds), median(ratios),
                static_cast<double>(limitedPeak) / n,
                static_cast<double>(cgroup.peakBytes()) / (1 << 20), killed ? "yes" : "no");
  }
  std::printf(" %s |\n", same ? "yes" : "NO");
  for (const std::string& path : {field, output, console}) std::remove(path.c_str());
  return same && !killed ? 0 : 1;
}

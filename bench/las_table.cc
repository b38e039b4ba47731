// las_table: the speed and memory of orvidan-num's LAS writer and reader.
// Each step runs in a child process of its own, so that its peak memory is
// its own; prints one Markdown row per step with the wall time, the points
// a second and the peak memory per point.
//
// Usage: las_table WORKDIR [POINTS]   (default 10^7 points)
//
// Steps: write (a table of POINTS surveyed points, X Y Z to the millimetre,
// written as LAS 1.4 point format 6), read (the file streamed into a consumer
// that keeps nothing: the reader alone) and table (the file read into a
// PointTable, as a command that needs every point does).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "las_format.h"
#include "output_file.h"

namespace {

using orvidan::num::PointTable;

PointTable surveyTable(long long count) {
  std::mt19937_64 random(1);
  std::uniform_int_distribution<long long> millimetres(0, 1'000'000'000);
  PointTable table;
  orvidan::num::SourceInfo info;
  info.attributes = {"z"};
  info.count = count;
  table.begin(info);
  for (long long i = 0; i < count; ++i) {
    const double z[1] = {static_cast<double>(millimetres(random) % 500'000) / 1000};
    table.point(static_cast<double>(millimetres(random) - 700'000'000) / 1000,
                static_cast<double>(millimetres(random) - 1'200'000'000) / 1000, z);
  }
  return table;
}

class Counter final : public orvidan::num::PointConsumer {
 public:
  bool begin(const orvidan::num::SourceInfo&) override { return true; }
  bool point(double x, double y, std::span<const double> attributes,
             std::span<const std::string_view>) override {
    sum += x + y + attributes[0];
    ++count;
    return true;
  }
  double sum = 0;
  long long count = 0;
};

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs one step; returns the number of points it handled, or -1.
long long runStep(const std::string& step, const std::string& path, long long count,
                  double& elapsed) {
  if (step == "write") {
    const PointTable table = surveyTable(count);
    const auto start = std::chrono::steady_clock::now();
    orvidan::num::OutputFile output;
    int error = 0;
    std::int64_t rounded = 0;
    if (!output.open(path.c_str(), error)) return -1;
    if (!orvidan::num::writeLas(table, orvidan::num::LasWriteOptions(), output, rounded)) return -1;
    if (!output.commit(error)) return -1;
    elapsed = seconds(start);
    return count;
  }
  const auto start = std::chrono::steady_clock::now();
  if (step == "read") {
    Counter counter;
    if (!orvidan::num::readLas(path.c_str(), counter)) return -1;
    elapsed = seconds(start);
    return counter.sum == 0.5 ? -1 : counter.count;  // keeps the sum alive
  }
  PointTable table;
  if (!orvidan::num::readLas(path.c_str(), table)) return -1;
  elapsed = seconds(start);
  return static_cast<long long>(table.xs.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: las_table WORKDIR [POINTS]\n");
    return 2;
  }
  const std::string path = std::string(argv[1]) + "/las_table.las";
  const long long count = argc > 2 ? std::atoll(argv[2]) : 10'000'000;
  std::printf("| step | points | seconds | points/s | peak bytes/point |\n|---|---|---|---|---|\n");
  for (const char* step : {"write", "read", "table"}) {
    std::fflush(stdout);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return 1;
    const pid_t child = ::fork();
    if (child == 0) {
      double elapsed = 0;
      const long long done = runStep(step, path, count, elapsed);
      const ssize_t written = ::write(pipeEnds[1], &elapsed, sizeof elapsed);
      std::_Exit(done == count && written == sizeof elapsed ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    double elapsed = 0;
    const bool got = ::read(pipeEnds[0], &elapsed, sizeof elapsed) == sizeof elapsed;
    ::close(pipeEnds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "las_table: step %s failed\n", step);
      return 1;
    }
    const double peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;
    std::printf("| %s | %lld | %.3f | %.3g | %.1f |\n", step, count, elapsed,
                static_cast<double>(count) / elapsed, peakBytes / static_cast<double>(count));
  }
  std::remove(path.c_str());
  return 0;
}

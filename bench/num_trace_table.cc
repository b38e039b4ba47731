// num_trace_table: on uniform fields of 10^5 up to MAX_POINTS points, times
// orvidan beside the commands of orvidan-num that trace (trace to a point
// file, trace with --untraced, info, info --rd) and prints one Markdown row
// per command and size: the best of three wall times, nanoseconds and peak
// bytes per point, and whether trace's records equal orvidan's byte for byte.
//
// Usage: num_trace_table ORVIDAN ORVIDAN_NUM WORKDIR [MAX_POINTS]
// The fields (160 MB at 10^7 points) and outputs are written in WORKDIR and
// removed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "field_generator.h"
#include "program_runs.h"

namespace {

constexpr double kCyd = 0.2;

using orvidan::bench::ProgramRun;

// The best of three runs of command[0] with its arguments on every CPU; a
// negative time when a run failed.
ProgramRun bestOfThree(const std::vector<std::string>& command) {
  return orvidan::bench::bestRun(command[0], {command.begin() + 1, command.end()}, 0, 3);
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void printRow(const char* what, std::int64_t n, const ProgramRun& run, const char* same) {
  const double points = static_cast<double>(n);
  std::printf("| %s | %lld | %.3g s | %.0f | %.1f | %s |\n", what, static_cast<long long>(n),
              run.seconds, run.seconds * 1e9 / points, static_cast<double>(run.peakBytes) / points,
              same);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: num_trace_table ORVIDAN ORVIDAN_NUM WORKDIR [MAX_POINTS]\n");
    return 2;
  }
  const std::string orvidan = argv[1];
  const std::string num = argv[2];
  const std::string dir = argv[3];
  const std::int64_t most = argc > 4 ? std::atoll(argv[4]) : 10'000'000;
  const std::string field = dir + "/num_trace_field.num";
  const std::string theirs = dir + "/num_trace_orvidan.num";
  const std::string ours = dir + "/num_trace_ours.num";
  const std::string left = dir + "/num_trace_left.num";
  std::printf("| command | points | run | ns/point | peak bytes/point | records as orvidan's |\n");
  std::printf("|---|---:|---:|---:|---:|---|\n");
  int status = 0;
  for (std::int64_t n = std::min<std::int64_t>(100'000, most); n <= most; n *= 10) {
    if (orvidan::bench::writeField(field, orvidan::bench::FieldFamily::kUniform, n, 1) != 0) {
      return 1;
    }
    char rd[64];
    std::snprintf(rd, sizeof rd, "%.17g", orvidan::bench::radiusForDensity(n, kCyd, 10));
    const ProgramRun program =
        bestOfThree({orvidan, "-fic", field, "-foc", theirs, "-rd", rd, "-cyd", "0.2"});
    printRow("orvidan", n, program, "-");
    const ProgramRun trace = bestOfThree({num, "trace", field, ours, "--rd", rd});
    const bool same = contents(ours) == contents(theirs);
    printRow("orvidan-num trace", n, trace, same ? "yes" : "NO");
    const ProgramRun untraced =
        bestOfThree({num, "trace", field, ours, "--rd", rd, "--untraced", left});
    printRow("orvidan-num trace --untraced", n, untraced, "-");
    printRow("orvidan-num info", n, bestOfThree({num, "info", field}), "-");
    printRow("orvidan-num info --rd", n, bestOfThree({num, "info", field, "--rd", rd}), "-");
    if (!same || program.seconds < 0 || trace.seconds < 0) status = 1;
    for (const std::string& path : {field, theirs, ours, left}) std::remove(path.c_str());
  }
  return status;
}

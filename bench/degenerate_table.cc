// degenerate_table: runs orvidan on the fields and settings that defeat
// naive spatial indexes and prints one Markdown row per case with the wall
// time and peak memory per point. None may grow beyond N log N time and
// O(N) memory.
//
// Usage: degenerate_table ORVIDAN WORKDIR [POINTS]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "field_generator.h"

namespace {

// One row of the table. The two settings stay text because they go to the program's command line
// exactly as written here, with no rounding through a double.
struct Case {
  const char* field;
  const char* rd;
  const char* cyd;
  const char* what;
};

const Case kCases[] = {
    {"identical", "0.001", "0.2", "all points identical"},
    {"identical", "0", "0.2", "all points identical, rd 0"},
    {"vertical", "0.0001", "0.2", "one vertical line"},
    {"horizontal", "0.0001", "0.2", "one horizontal line"},
    {"spread", "1e-9", "0.2", "range 2e15, rd 1e-9"},
    {"ulp-grid", "1e-300", "1e300", "grid one ulp apart at 1e15, rd below the ulp"},
    {"origin-grid", "1e-300", "1e300", "the same grid at the origin"},
    {"uniform", "10", "0.2", "rd larger than the field"},
    {"uniform", "0.0005", "0", "cyd 0"},
    {"uniform", "0.001", "1e300", "cyd 1e300"},
    {"clustered", "0.0001", "1", "clusters"},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: degenerate_table ORVIDAN WORKDIR [POINTS]\n");
    return 1;
  }
  const std::string program = argv[1];
  const std::string input = std::string(argv[2]) + "/degenerate.num";
  const std::string output = std::string(argv[2]) + "/degenerate-traced.num";
  const long long points = argc == 4 ? std::atoll(argv[3]) : 1000000;
  std::printf("| case | field | rd | cyd | run | ns/point | peak bytes/point |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|\n");
  for (const Case& c : kCases) {
    orvidan::bench::FieldFamily family{};
    // The seed is fixed at 1, so a case has the same points in each run of the table. Each field
    // overwrites the last under one name, so the folder holds a single input at a time.
    if (!orvidan::bench::parseFieldFamily(c.field, family) ||
        orvidan::bench::writeField(input, family, points, 1) != 0) {
      return 1;
    }
    // Started after the field is written and before the fork: the time covers process start,
    // reading, computing and writing, but not the generator.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      // Only standard output is silenced. Standard error stays connected, so a message from the
      // program still reaches the user.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl(program.c_str(), program.c_str(), "-fic", input.c_str(), "-foc", output.c_str(),
              "-rd", c.rd, "-cyd", c.cyd, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    // wait4 reports the usage of this one child. The total over all children would carry the
    // largest peak of earlier cases into later rows.
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux gives ru_maxrss in KiB, hence the 1024. With 1000000 points, 0.25 s prints as 250 ns a
    // point and a peak of 48000 KiB as 49.2 bytes a point.
    std::printf("| %s | %s | %s | %s | %.3f s | %.0f | %.1f |\n", c.what, c.field, c.rd, c.cyd,
                seconds, seconds * 1e9 / static_cast<double>(points),
                static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(points));
    // Shows the row as soon as its case ends, even when the output goes to a file or a pipe.
    std::fflush(stdout);
  }
  std::remove(input.c_str());
  std::remove(output.c_str());
  return 0;
}

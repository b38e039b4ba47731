// field_table: runs orvidan on uniform fields of 10^4 up to 10^8 points and
// prints one Markdown row per size: the run's wall time, nanoseconds and peak
// memory per point, one plain read of the input file (the floor any run pays),
// and the reference sweep's time with the speed-up over it, where the
// reference is predicted to finish within a minute.
//
// Usage: field_table ORVIDAN WORKDIR [MAX_POINTS]
// The fields (up to 1.6 GB at 10^8 points) are written in WORKDIR and removed.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "field_generator.h"
#include "reference_run.h"

namespace {

constexpr double kCyd = 0.2;
constexpr double kReferenceLimitSeconds = 60.0;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads the whole file in 1 MiB requests; the best of three, in seconds.
double plainRead(const std::string& path) {
  std::vector<char> buffer(1 << 20);
  double best = 1e300;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    best = std::min(best, secondsSince(start));
  }
  return best;
}

struct ProgramRun {
  double seconds = 0.0;
  long peakBytes = 0;
};

// Runs orvidan once with its output on /dev/null.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return {secondsSince(start), usage.ru_maxrss * 1024L};
}

// The reference sweep in a child process, killed after the time limit.
// Returns its time in seconds, or a negative value when it did not finish.
double timeReference(const std::string& path, double rd) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1.0;
  std::fflush(stdout);  // the child must not write out the table's buffer again
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    const double seconds = orvidan::bench::runReferenceSweep(path, rd, kCyd);
    if (::write(pipeFds[1], &seconds, sizeof seconds) != sizeof seconds) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (secondsSince(start) > kReferenceLimitSeconds) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ::close(pipeFds[0]);
      return -1.0;
    }
    ::usleep(20000);
  }
  double seconds = -1.0;
  if (::read(pipeFds[0], &seconds, sizeof seconds) != sizeof seconds) seconds = -1.0;
  ::close(pipeFds[0]);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: field_table ORVIDAN WORKDIR [MAX_POINTS]\n");
    return 1;
  }
  const std::string program = argv[1];
  const std::string dir = argv[2];
  const long long maxPoints = argc == 4 ? std::atoll(argv[3]) : 100000000LL;
  std::printf("| points | run | ns/point | peak bytes/point | plain read | run/read | reference | speed-up |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  double lastReference = 0.0;
  long long lastReferencePoints = 0;
  for (long long n = 10000; n <= maxPoints; n *= 10) {
    const std::string input = dir + "/field.num";
    const std::string output = dir + "/traced.num";
    if (orvidan::bench::writeField(input, orvidan::bench::FieldFamily::kUniform, n, 1) != 0) {
      return 1;
    }
    const double rd = orvidan::bench::radiusForDensity(n, kCyd, 10);
    char rdText[64];
    std::snprintf(rdText, sizeof rdText, "%.17g", rd);
    const double read = plainRead(input);
    ProgramRun best{1e300, 0};
    for (int round = 0; round < (n >= 100000000 ? 1 : 3); ++round) {
      const ProgramRun run =
          runProgram(program, {"-fic", input, "-foc", output, "-rd", rdText, "-cyd", "0.2"});
      if (run.seconds < best.seconds) best = run;
    }
    // The reference costs about the square of the points: run it only where
    // the last measurement predicts it to end within the limit.
    const double ratio = static_cast<double>(n) / static_cast<double>(std::max(1LL, lastReferencePoints));
    double reference = -1.0;
    if (lastReferencePoints == 0 || lastReference * ratio * ratio < kReferenceLimitSeconds) {
      reference = timeReference(input, rd);
      if (reference >= 0.0) {
        lastReference = reference;
        lastReferencePoints = n;
      }
    }
    char referenceText[32] = "over 60 s";
    char speedUp[32] = "-";
    if (reference >= 0.0) {
      std::snprintf(referenceText, sizeof referenceText, "%.4g s", reference);
      std::snprintf(speedUp, sizeof speedUp, "%.0fx", reference / best.seconds);
    }
    std::printf("| %lld | %.4g s | %.0f | %.1f | %.3g ms | %.0f | %s | %s |\n", n, best.seconds,
                best.seconds * 1e9 / static_cast<double>(n),
                static_cast<double>(best.peakBytes) / static_cast<double>(n), read * 1e3,
                best.seconds / read, referenceText, speedUp);
    std::fflush(stdout);
    std::remove(input.c_str());
    std::remove(output.c_str());
  }
  return 0;
}

// field_table: runs orvidan on uniform fields of 10^4 up to 10^8 points and
// prints one Markdown row per size, side by side in one run: one plain read
// of the input file (the floor any run pays); orvidan on one CPU, on two and
// on every CPU of the table's affinity mask (the child's mask set before it
// starts), each as wall time and as a multiple of the plain read; the peak
// memory per point of the run on every CPU; pcl_voxel_grid at the same output
// density where it is on the PATH; and the reference sweep's time with the
// speed-up over it, where the reference is predicted to finish within a
// minute.
//
// Usage: field_table ORVIDAN WORKDIR [MAX_POINTS]
// The fields (up to 1.6 GB at 10^8 points) are written in WORKDIR and removed.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "field_generator.h"
#include "program_runs.h"
#include "reference_run.h"

namespace {

using orvidan::bench::bestRun;
using orvidan::bench::firstCpus;
using orvidan::bench::ProgramRun;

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

// Whether `name` is an executable file in a folder of the PATH.
bool onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (std::size_t from = 0; from <= folders.size();) {
    std::size_t to = folders.find(':', from);
    if (to == std::string::npos) to = folders.size();
    const std::string candidate = folders.substr(from, to - from) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// Writes the field of `input` (double X, Y records) as a binary PCD file of
// float X, Y and Z 0, for pcl_voxel_grid. Returns false when it cannot.
bool writePcd(const std::string& input, const std::string& output, long long points) {
  std::FILE* in = std::fopen(input.c_str(), "rb");
  std::FILE* out = std::fopen(output.c_str(), "wb");
  bool ok = in != nullptr && out != nullptr;
  if (ok) {
    std::fprintf(out,
                 "# .PCD v0.7\nVERSION 0.7\nFIELDS x y z\nSIZE 4 4 4\nTYPE F F F\nCOUNT 1 1 1\n"
                 "WIDTH %lld\nHEIGHT 1\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS %lld\nDATA binary\n",
                 points, points);
    double record[2];
    while (ok && std::fread(record, sizeof record, 1, in) == 1) {
      const float point[3] = {static_cast<float>(record[0]), static_cast<float>(record[1]), 0.0f};
      ok = std::fwrite(point, sizeof point, 1, out) == 1;
    }
  }
  if (in != nullptr) std::fclose(in);
  if (out != nullptr && std::fclose(out) != 0) ok = false;
  return ok;
}

// The number of whole records of a point file.
long long recordsOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) / 16 : 0;
}

char* cell(char* text, std::size_t size, const ProgramRun& run, double read) {
  if (run.seconds < 0.0) {
    std::snprintf(text, size, "failed");
  } else {
    std::snprintf(text, size, "%.4g s (%.0fx)", run.seconds, run.seconds / read);
  }
  return text;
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
  const bool voxelGrid = onPath("pcl_voxel_grid");
  const cpu_set_t everyCpu = firstCpus(0);
  const int allCpus = CPU_COUNT(&everyCpu);
  std::printf("| points | plain read | 1 CPU | 2 CPUs | %d CPUs | ns/point (%d) | peak bytes/point | "
              "pcl_voxel_grid | reference | speed-up |\n",
              allCpus, allCpus);
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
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
    const std::vector<std::string> args{"-fic", input, "-foc", output, "-rd", rdText, "-cyd", "0.2"};
    const int rounds = n >= 100000000 ? 1 : 3;
    const ProgramRun one = bestRun(program, args, 1, rounds);
    const ProgramRun two = bestRun(program, args, 2, rounds);
    const ProgramRun all = bestRun(program, args, 0, rounds);
    // pcl_voxel_grid with square cells of the area each centroid stands for.
    char voxelText[48] = "-";
    const long long records = recordsOf(output);
    if (voxelGrid && records > 0) {
      const std::string pcd = dir + "/field.pcd";
      const std::string voxels = dir + "/voxels.pcd";
      char leaf[96];
      const double side = std::sqrt(1.0 / static_cast<double>(records));
      std::snprintf(leaf, sizeof leaf, "%.9g,%.9g,1", side, side);
      if (writePcd(input, pcd, n)) {
        const ProgramRun grid = bestRun("pcl_voxel_grid", {pcd, voxels, "-leaf", leaf}, 0, rounds);
        cell(voxelText, sizeof voxelText, grid, read);
      }
      std::remove(pcd.c_str());
      std::remove(voxels.c_str());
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
      std::snprintf(speedUp, sizeof speedUp, "%.0fx", reference / all.seconds);
    }
    char oneText[48];
    char twoText[48];
    char allText[48];
    std::printf("| %lld | %.3g ms | %s | %s | %s | %.0f | %.1f | %s | %s | %s |\n", n, read * 1e3,
                cell(oneText, sizeof oneText, one, read), cell(twoText, sizeof twoText, two, read),
                cell(allText, sizeof allText, all, read),
                all.seconds * 1e9 / static_cast<double>(n),
                static_cast<double>(all.peakBytes) / static_cast<double>(n), voxelText,
                referenceText, speedUp);
    std::fflush(stdout);
    std::remove(input.c_str());
    std::remove(output.c_str());
  }
  return 0;
}

// real_field_table: the bench set of real and survey-like fields, side by
// side in one run, one Markdown row a field: one plain read of its file (`cat
// FILE > /dev/null` timed as a whole process, the yardstick); orvidan on every
// CPU of the table's affinity mask, on two and on one, each as wall time and
// as a multiple of the plain read; whether the output file and the printed
// lines are the same at the three counts; where the time goes on every CPU,
// from the library in this process (the index build, the strips' plan, the
// sweep after it and, of that, the replay's own work and its waits for the
// workers); what the strips did; and the peak memory per point of the run
// on every CPU.
//
// Usage: real_field_table ORVIDAN WORKDIR [GMT_DIR [POINTS]]
// The shorelines and the rivers with borders are read from GMT_DIR, where
// bench/make_gmt_fields.sh wrote them, and left out when they are not there;
// the swaths, the drone tracks and the clustered field (POINTS each, 10^7 by
// default) are written in WORKDIR and removed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "field_generator.h"
#include "indexed_tracer.h"
#include "point_source.h"
#include "program_runs.h"
#include "strip_sweep.h"
#include "sweep.h"
#include "worker_threads.h"

namespace {

using orvidan::bench::FieldFamily;
using orvidan::bench::ProgramRun;

constexpr int kRounds = 3;

struct Field {
  std::string name;
  std::string path;
  FieldFamily family;  // written when the path is in WORKDIR
  bool generated;
  double rd;
  double cyd;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long long recordsOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) / 16 : -1;
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecordCount final : public orvidan::SweepObserver {
 public:
  bool limits(double, double) override { return true; }
  bool record(double, double, std::int64_t, const orvidan::SweepProgress&) override {
    ++records;
    return true;
  }
  std::int64_t records = 0;
};

// The library's run on every CPU, in this process, timed by its parts.
struct Parts {
  double build = 0.0;
  double plan = 0.0;
  double sweep = 0.0;  // after the plan
  orvidan::StripStats stats;
  bool inStrips = false;
};

bool traceInParts(const Field& field, long long points, Parts& parts) {
  const int fd = ::open(field.path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  orvidan::WorkerTeam team(orvidan::affinityCpuCount());
  orvidan::IndexedTracer tracer;
  const auto start = std::chrono::steady_clock::now();
  orvidan::PointSource source(fd, points);
  const bool built = tracer.build(source, field.rd, field.cyd, &team) == orvidan::Status::ok;
  ::close(fd);
  if (!built) return false;
  parts.build = secondsSince(start);
  const auto sweepStart = std::chrono::steady_clock::now();
  RecordCount observer;
  orvidan::SweepOutcome outcome;
  orvidan::StripOptions options;
  options.stats = &parts.stats;
  parts.inStrips = orvidan::sweepInStrips(tracer, observer, team, outcome, options);
  if (!parts.inStrips) {
    const orvidan::GatheredBy<orvidan::IndexedTracer> gathered(tracer);
    observer.gatheredFrom(gathered);
    outcome = orvidan::sweepField(tracer, observer);
  }
  parts.plan = parts.stats.planSeconds;
  parts.sweep = secondsSince(sweepStart) - parts.plan;
  return true;
}

// The best of kRounds runs of the parts, by the whole.
bool bestParts(const Field& field, long long points, Parts& best) {
  bool any = false;
  for (int round = 0; round < kRounds; ++round) {
    Parts parts;
    if (!traceInParts(field, points, parts)) return false;
    if (!any || parts.build + parts.plan + parts.sweep < best.build + best.plan + best.sweep) {
      best = parts;
      any = true;
    }
  }
  return true;
}

std::string cell(const ProgramRun& run, double read) {
  char text[64];
  if (run.seconds < 0.0) return "failed";
  std::snprintf(text, sizeof text, "%.3f s (%.0fx)", run.seconds, run.seconds / read);
  return text;
}

std::string milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f ms", seconds * 1e3);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: real_field_table ORVIDAN WORKDIR [GMT_DIR [POINTS]]\n");
    return 1;
  }
  const std::string program = argv[1];
  const std::string dir = argv[2];
  const std::string gmt = argc >= 4 ? argv[3] : "";
  const long long count = argc == 5 ? std::atoll(argv[4]) : 10000000LL;
  const double clusteredRd = orvidan::bench::radiusForDensity(count, 0.2, 10);
  const std::vector<Field> fields{
      {"shorelines", gmt + "/shorelines.num", FieldFamily::kUniform, false, 0.01, 1.0},
      {"rivers and borders", gmt + "/rivers-borders.num", FieldFamily::kUniform, false, 0.01, 1.0},
      {"multibeam swaths", dir + "/swaths.num", FieldFamily::kSwaths, true, 3.0, 1.0},
      {"drone tracks", dir + "/tracks.num", FieldFamily::kTracks, true, 1.0, 1.0},
      {"clustered", dir + "/clustered.num", FieldFamily::kClustered, true, clusteredRd, 0.2},
  };
  const int allCpus = CPU_COUNT(&static_cast<const cpu_set_t&>(orvidan::bench::firstCpus(0)));
  std::printf(
      "| field | points | rd, cyd | plain read | %d CPUs | 2 CPUs | 1 CPU | identical | "
      "build | plan | sweep | replay | replay waited | strips | peak bytes/point |\n",
      allCpus);
  std::printf("|---|---:|---|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---|---:|\n");
  for (const Field& field : fields) {
    if (field.generated) {
      if (orvidan::bench::writeField(field.path, field.family, count, 1) != 0) return 1;
    } else if (gmt.empty() || recordsOf(field.path) <= 0) {
      continue;
    }
    const long long points = recordsOf(field.path);
    char rd[32];
    char cyd[32];
    std::snprintf(rd, sizeof rd, "%.17g", field.rd);
    std::snprintf(cyd, sizeof cyd, "%.17g", field.cyd);
    const double read = orvidan::bench::plainReadProcess(field.path);
    if (read < 0.0) return 1;
    // The runs on each count write the same output file, and their printed
    // lines, which name it, are kept for each count: compared byte for byte.
    ProgramRun runs[3];
    const int cpus[3] = {0, 2, 1};
    std::string outputs[3];
    std::string printed[3];
    for (int k = 0; k < 3; ++k) {
      const std::string output = dir + "/traced.num";
      const std::string lines = dir + "/printed.txt";
      runs[k] = orvidan::bench::bestRun(
          program, {"-fic", field.path, "-foc", output, "-rd", rd, "-cyd", cyd}, cpus[k], kRounds,
          lines);
      outputs[k] = contentsOf(output);
      printed[k] = contentsOf(lines);
      std::remove(output.c_str());
      std::remove(lines.c_str());
    }
    const bool identical = outputs[0] == outputs[1] && outputs[0] == outputs[2] &&
                           printed[0] == printed[1] && printed[0] == printed[2] &&
                           !outputs[0].empty();
    Parts parts;
    const bool timed = bestParts(field, points, parts);
    char strips[96] = "declined";
    if (parts.inStrips) {
      std::snprintf(strips, sizeof strips, "%lld, %lld wide, %lld alone%s",
                    static_cast<long long>(parts.stats.strips),
                    static_cast<long long>(parts.stats.wideChains),
                    static_cast<long long>(parts.stats.interludes),
                    parts.stats.gaveUp ? ", gave up" : "");
    }
    std::printf(
        "| %s | %lld | %s, %s | %.1f ms | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %.1f "
        "|\n",
        field.name.c_str(), points, rd, cyd, read * 1e3, cell(runs[0], read).c_str(),
        cell(runs[1], read).c_str(), cell(runs[2], read).c_str(), identical ? "yes" : "NO",
        timed ? milliseconds(parts.build).c_str() : "-",
        timed ? milliseconds(parts.plan).c_str() : "-",
        timed ? milliseconds(parts.sweep).c_str() : "-",
        timed && parts.inStrips ? milliseconds(parts.sweep - parts.stats.waitSeconds).c_str() : "-",
        timed && parts.inStrips ? milliseconds(parts.stats.waitSeconds).c_str() : "-", strips,
        static_cast<double>(runs[0].peakBytes) / static_cast<double>(points));
    std::fflush(stdout);
    if (field.generated) std::remove(field.path.c_str());
  }
  return 0;
}

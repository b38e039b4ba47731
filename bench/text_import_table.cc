// text_import_table: times `orvidan-num import` of an X Y Z text against
// `wc -l` on the same file, and measures its peak memory, and prints one
// Markdown row per target: a point file (the records stream into its
// temporary file) and standard output (the records are held until the whole
// text has been read). Each time is the best of three runs from the page
// cache.
//
// Usage: text_import_table ORVIDAN_NUM WORKDIR [LINES]
// The text (about 31 bytes a line: "500123.456 5501234.567 312.345") and the
// point file are written in WORKDIR and removed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct ProgramRun {
  double seconds = 0.0;
  long peakBytes = 0;
  int status = -1;
};

// Runs `args` (args[0] looked up on the path) with standard output on
// /dev/null and standard error on `errorPath`.
ProgramRun runOnce(const std::vector<std::string>& args, const std::string& errorPath) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    const int error = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 1);
    ::dup2(error, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {seconds, usage.ru_maxrss * 1024L, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The best of three runs; `before` runs ahead of each (removing a result).
template <class Before>
ProgramRun bestOfThree(const std::vector<std::string>& args, const std::string& errorPath,
                       Before before) {
  ProgramRun best{1e300, 0, -1};
  for (int round = 0; round < 3; ++round) {
    before();
    const ProgramRun run = runOnce(args, errorPath);
    if (run.status != 0) return run;
    if (run.seconds < best.seconds) best = run;
  }
  return best;
}

// Writes `lines` lines of surveyed-looking X Y Z to `path`.
bool writeText(const std::string& path, long long lines) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  std::mt19937_64 random(97792);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (long long i = 0; i < lines; ++i) {
    std::fprintf(file, "%.3f %.3f %.3f\n", 500000.0 + 10000.0 * unit(random),
                 5500000.0 + 10000.0 * unit(random), 200.0 + 150.0 * unit(random));
  }
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: text_import_table ORVIDAN_NUM WORKDIR [LINES]\n");
    return 1;
  }
  const std::string program = argv[1];
  const std::string dir = argv[2];
  const long long lines = argc == 4 ? std::atoll(argv[3]) : 10000000LL;
  const std::string text = dir + "/import.txt";
  const std::string points = dir + "/import.num";
  const std::string errors = dir + "/import.err";
  if (!writeText(text, lines)) {
    std::fprintf(stderr, "text_import_table: cannot write %s\n", text.c_str());
    return 1;
  }
  const auto nothing = [] {};
  const auto removePoints = [&points] { std::remove(points.c_str()); };
  runOnce({"cat", text}, errors);  // into the page cache
  const ProgramRun count = bestOfThree({"wc", "-l", text}, errors, nothing);
  struct Target {
    const char* name;
    std::string path;
  };
  const Target targets[] = {{"point file", points}, {"standard output", "-"}};
  std::printf("| target | lines | wc -l | import | import/wc | peak memory | bytes/point |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  int status = count.status == 0 ? 0 : 1;
  for (const Target& target : targets) {
    const ProgramRun run =
        bestOfThree({program, "import", text, target.path}, errors, removePoints);
    if (run.status != 0) {
      std::fprintf(stderr, "text_import_table: import failed, see %s\n", errors.c_str());
      status = 1;
      continue;
    }
    std::printf("| %s | %lld | %.3f s | %.3f s | %.1f | %.1f MiB | %.1f |\n", target.name, lines,
                count.seconds, run.seconds, run.seconds / count.seconds,
                static_cast<double>(run.peakBytes) / (1 << 20),
                static_cast<double>(run.peakBytes) / static_cast<double>(lines));
  }
  std::remove(text.c_str());
  std::remove(points.c_str());
  std::remove(errors.c_str());
  return status;
}

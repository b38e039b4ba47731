// batch_table: a campaign of FILES small point files (POINTS each, uniform,
// file f covering [f, f + 1) x [0, 1), so that together they are one strip
// of even density) traced by one orvidan-num trace SOURCE... --to FOLDER,
// beside the same points traced as one field and one plain read of all the
// files (cat), and prints one Markdown row each: the best of three wall
// times, nanoseconds per point and the multiple of the one field's trace.
// rd gathers about ten points at cyd 0.2 in every file.
//
// Usage: batch_table ORVIDAN_NUM WORKDIR [FILES] [POINTS]
// The files are written in WORKDIR and removed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "field_generator.h"
#include "program_runs.h"

namespace {

constexpr double kCyd = 0.2;

// The best of three runs' wall time, or a negative time when a run failed.
double bestOfThree(const std::vector<std::string>& command) {
  return orvidan::bench::bestRun(command[0], {command.begin() + 1, command.end()}, 0, 3).seconds;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Moves the X of every record of the point file `bytes` by `offset`.
void shiftX(std::string& bytes, double offset) {
  for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16) {
    double x = 0.0;
    std::memcpy(&x, bytes.data() + at, sizeof x);
    x += offset;
    std::memcpy(bytes.data() + at, &x, sizeof x);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: batch_table ORVIDAN_NUM WORKDIR [FILES] [POINTS]\n");
    return 2;
  }
  const std::string num = argv[1];
  const std::string dir = std::string(argv[2]) + "/batch_table_files";
  const int files = argc > 3 ? std::atoi(argv[3]) : 1000;
  const std::int64_t points = argc > 4 ? std::atoll(argv[4]) : 1000;
  ::mkdir(dir.c_str(), 0777);
  const std::string whole = dir + "/whole.num";
  std::string all;
  std::vector<std::string> sources;
  for (int f = 0; f < files; ++f) {
    const std::string path = dir + "/f" + std::to_string(f) + ".num";
    if (orvidan::bench::writeField(path, orvidan::bench::FieldFamily::kUniform, points,
                                   static_cast<std::uint64_t>(f) + 1) != 0) {
      return 1;
    }
    std::string bytes = contents(path);
    shiftX(bytes, f);
    std::ofstream(path, std::ios::binary) << bytes;
    all += bytes;
    sources.push_back(path);
  }
  std::ofstream(whole, std::ios::binary) << all;
  char rd[64];
  std::snprintf(rd, sizeof rd, "%.17g", orvidan::bench::radiusForDensity(points, kCyd, 10));

  std::vector<std::string> read = {"/bin/cat"};
  read.insert(read.end(), sources.begin(), sources.end());
  const double plain = bestOfThree(read);
  const double field = bestOfThree({num, "trace", whole, dir + "/whole-traced.num", "--rd", rd});
  std::vector<std::string> batch = {num, "trace"};
  batch.insert(batch.end(), sources.begin(), sources.end());
  batch.insert(batch.end(), {"--to", dir + "/out", "--rd", rd});
  const double many = bestOfThree(batch);
  batch.insert(batch.end(), {"--jobs", "1"});
  const double one = bestOfThree(batch);

  const double total = static_cast<double>(files) * static_cast<double>(points);
  std::printf("| %d files of %lld points | run | ns/point | multiple of the one field's trace |\n",
              files, static_cast<long long>(points));
  std::printf("|---|---:|---:|---:|\n");
  const struct {
    const char* what;
    double seconds;
  } rows[] = {{"cat of every file", plain},
              {"orvidan-num trace of the one field", field},
              {"orvidan-num trace FILES... --to FOLDER", many},
              {"the same with --jobs 1", one}};
  int status = 0;
  for (const auto& row : rows) {
    if (row.seconds < 0) status = 1;
    std::printf("| %s | %.3g s | %.0f | %.2f |\n", row.what, row.seconds, row.seconds * 1e9 / total,
                row.seconds / field);
  }
  for (const std::string& path : sources) {
    std::remove(path.c_str());
    std::remove((dir + "/out/" + path.substr(path.rfind('/') + 1)).c_str());
  }
  for (const std::string& path : {whole, dir + "/whole-traced.num"}) std::remove(path.c_str());
  ::rmdir((dir + "/out").c_str());
  ::rmdir(dir.c_str());
  return status;
}

// library_memory: the peak memory of one call of the library's trace() on a
// point file, per point, for each way of handing it the field.
//
// Usage: library_memory span|move|labels FILE.num RD CYD
//   span:   trace(xs, ys, ...) over arrays the caller keeps
//   move:   trace(std::move(field), ...), the program's way
//   labels: the move path with TraceOptions::labels
// Prints the records made and the process's peak resident set in bytes a
// point (the program's own few MiB included; small fields overstate it).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "load_point_field.h"
#include "orvidan/trace.h"

namespace {

// Counts the centroids and keeps none, so that only the call's own memory shows.
class CountingSink final : public orvidan::CentroidSink {
 public:
  bool centroid(const orvidan::Centroid&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 5 ? argv[1] : "";
  if (mode != "span" && mode != "move" && mode != "labels") {
    std::fprintf(stderr, "usage: library_memory span|move|labels FILE.num RD CYD\n");
    return 1;
  }
  orvidan::PointField field;
  const orvidan::PointFileLoad load = orvidan::loadPointField(argv[2], field);
  if (load.status != orvidan::Status::ok || load.count < 1) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[2], orvidan::describe(load.status));
    return 1;
  }
  orvidan::TraceOptions options;
  options.rd = std::atof(argv[3]);
  options.cyd = std::atof(argv[4]);
  options.labels = mode == "labels";
  CountingSink sink;
  const orvidan::TraceSummary summary =
      mode == "span" ? orvidan::trace(std::as_const(field).xs(), std::as_const(field).ys(),
                                      options, sink)
                     : orvidan::trace(std::move(field), options, sink);
  if (summary.status != orvidan::Status::ok) {
    std::fprintf(stderr, "%s\n", orvidan::describe(summary.status));
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%s: %lld records, peak %.1f bytes a point\n", mode.c_str(),
              static_cast<long long>(summary.records),
              static_cast<double>(usage.ru_maxrss) * 1024.0 / static_cast<double>(load.count));
  return 0;
}

// library_memory: the peak memory of one call of the library's trace() on a
// point file, per point, for each way of handing it the field.
//
// Usage: library_memory span|move|labels|file FILE.num RD CYD
//   span:   trace(xs, ys, ...) over arrays the caller keeps
//   move:   trace(std::move(field), ...), the way of a field that is loaded
//   labels: the move path with TraceOptions::labels
//   file:   tracePointFile(), the file read in place, the program's way
// Prints the records made and the process's peak resident set in bytes a
// point (the program's own few MiB included; small fields overstate it), and
// the largest anonymous part of it that a sampler saw.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "load_point_field.h"
#include "memory_sampler.h"
#include "orvidan/trace.h"
#include "orvidan/trace_point_file.h"

namespace {

// Counts the centroids and keeps none, so that only the call's own memory shows.
class CountingSink final : public orvidan::CentroidSink {
 public:
  bool centroid(const orvidan::Centroid&) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 5 ? argv[1] : "";
  if (mode != "span" && mode != "move" && mode != "labels" && mode != "file") {
    std::fprintf(stderr, "usage: library_memory span|move|labels|file FILE.num RD CYD\n");
    return 1;
  }
  orvidan::bench::MemorySampler sampler(::getpid());
  orvidan::PointField field;
  orvidan::PointFileInput input = orvidan::openPointFile(argv[2]);
  const orvidan::PointFileLoad& load = input.load;
  if (load.status == orvidan::Status::ok && mode != "file") {
    input.load.status = orvidan::readPointField(input, field);
  }
  if (load.status != orvidan::Status::ok || load.count < 1 || (mode == "file" && !input.regular)) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[2], orvidan::describe(load.status));
    return 1;
  }
  orvidan::TraceOptions options;
  options.rd = std::atof(argv[3]);
  options.cyd = std::atof(argv[4]);
  options.labels = mode == "labels";
  CountingSink sink;
  const orvidan::TraceSummary summary =
      mode == "span"
          ? orvidan::trace(std::as_const(field).xs(), std::as_const(field).ys(), options, sink)
      : mode == "file" ? orvidan::tracePointFile(input.file.get(), load.count, options, sink)
                       : orvidan::trace(std::move(field), options, sink);
  const long anonymous = sampler.stop();
  if (summary.status != orvidan::Status::ok) {
    std::fprintf(stderr, "%s\n", orvidan::describe(summary.status));
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double points = static_cast<double>(load.count);
  std::printf("%s: %lld records, peak %.1f bytes a point, anonymous %.1f\n", mode.c_str(),
              static_cast<long long>(summary.records),
              static_cast<double>(usage.ru_maxrss) * 1024.0 / points,
              static_cast<double>(anonymous) / points);
  return 0;
}

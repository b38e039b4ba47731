// trace_call: times one call of orvidan::trace from C++ on a point file,
// keeping the centroids as rows of one block as the Python module does: the
// C++ side of the binding's overhead (bench/trace_from_python.py is the
// Python side), and the cost of each way of handing the library a file.
//
// Usage: trace_call FIELD.num RD span|move|file [THREADS [index]]
//   span   the field is loaded, then its arrays are traced in place
//   move   the field is loaded, then handed over to the trace
//   file   the file is traced in place by tracePointFile, never loaded
//   THREADS the build's threads (TraceOptions::threads; default 1, 0 all)
//   index  the sink refuses to begin: only the index is built
// Prints the field's size, the records made, the load's seconds and the
// call's; cyd 0.2.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "load_point_field.h"
#include "orvidan/trace.h"
#include "orvidan/trace_point_file.h"

namespace {

class CentroidRows final : public orvidan::CentroidSink {
 public:
  explicit CentroidRows(bool begins) : begins_(begins) {}
  bool begin(const orvidan::TraceStart&) override { return begins_; }
  bool centroid(const orvidan::Centroid& c) override {
    rows.push_back(c.x);
    rows.push_back(c.y);
    return true;
  }
  std::vector<double> rows;

 private:
  bool begins_;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc >= 4 ? argv[3] : "";
  const bool span = std::strcmp(mode, "span") == 0;
  const bool file = std::strcmp(mode, "file") == 0;
  const bool indexOnly = argc == 6 && std::strcmp(argv[5], "index") == 0;
  if (argc < 4 || argc > 6 || (argc == 6 && !indexOnly) ||
      (!span && !file && std::strcmp(mode, "move") != 0)) {
    std::fprintf(stderr, "usage: trace_call FIELD.num RD span|move|file [THREADS [index]]\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  orvidan::PointFileInput input = orvidan::openPointFile(argv[1]);
  orvidan::PointField field;
  if (input.load.status == orvidan::Status::ok && !file) {
    input.load.status = orvidan::readPointField(input, field);
  }
  if (input.load.status != orvidan::Status::ok || (file && !input.regular)) {
    std::fprintf(stderr, "trace_call: cannot load %s\n", argv[1]);
    return 1;
  }
  const double load = secondsSince(start);
  orvidan::TraceOptions options;
  options.rd = std::atof(argv[2]);
  options.cyd = 0.2;
  options.threads = argc >= 5 ? std::atoi(argv[4]) : 1;
  CentroidRows sink(!indexOnly);
  const auto traceStart = std::chrono::steady_clock::now();
  const orvidan::TraceSummary summary =
      span   ? orvidan::trace(std::as_const(field).xs(), std::as_const(field).ys(), options, sink)
      : file ? orvidan::tracePointFile(input.file.get(), input.load.count, options, sink)
             : orvidan::trace(std::move(field), options, sink);
  const double seconds = secondsSince(traceStart);
  std::printf("points %lld records %lld load %.4f s trace %.4f s\n",
              static_cast<long long>(summary.points), static_cast<long long>(summary.records), load,
              seconds);
  return summary.status == orvidan::Status::ok ? 0 : 1;
}

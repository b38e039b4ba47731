// trace_call: times one call of orvidan::trace from C++ on a point file's
// field held in memory, keeping the centroids as rows of one block as the
// Python module does: the C++ side of the binding's overhead
// (bench/trace_from_python.py is the Python side).
//
// Usage: trace_call FIELD.num RD span|move
//   span  the field's arrays are traced in place
//   move  the field is handed over to the trace
// Prints the field's size, the records made and the call's seconds; cyd 0.2.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "load_point_field.h"
#include "orvidan/trace.h"

namespace {

class CentroidRows final : public orvidan::CentroidSink {
 public:
  bool centroid(const orvidan::Centroid& c) override {
    rows.push_back(c.x);
    rows.push_back(c.y);
    return true;
  }
  std::vector<double> rows;
};

}  // namespace

int main(int argc, char** argv) {
  const bool span = argc == 4 && std::strcmp(argv[3], "span") == 0;
  if (argc != 4 || (!span && std::strcmp(argv[3], "move") != 0)) {
    std::fprintf(stderr, "usage: trace_call FIELD.num RD span|move\n");
    return 1;
  }
  orvidan::PointField field;
  if (orvidan::loadPointField(argv[1], field).status != orvidan::Status::ok) {
    std::fprintf(stderr, "trace_call: cannot load %s\n", argv[1]);
    return 1;
  }
  orvidan::TraceOptions options;
  options.rd = std::atof(argv[2]);
  options.cyd = 0.2;
  CentroidRows sink;
  const auto start = std::chrono::steady_clock::now();
  const orvidan::TraceSummary summary =
      span ? orvidan::trace(std::as_const(field).xs(), std::as_const(field).ys(), options, sink)
           : orvidan::trace(std::move(field), options, sink);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("points %lld records %lld trace %.4f s\n", static_cast<long long>(summary.points),
              static_cast<long long>(summary.records), seconds);
  return summary.status == orvidan::Status::ok ? 0 : 1;
}

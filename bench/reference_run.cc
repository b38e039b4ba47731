#include "reference_run.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "load_point_set.h"
#include "reference_tracer.h"
#include "sweep.h"

namespace orvidan::bench {
namespace {

class KeepingObserver final : public SweepObserver {
 public:
  void limits(double, double) override {}
  bool record(double x, double y, const SweepProgress&) override {
    records_.push_back(x);
    records_.push_back(y);
    return true;
  }

 private:
  std::vector<double> records_;
};

}  // namespace

double runReferenceSweep(const std::string& path, double rd, double cyd) {
  const auto start = std::chrono::steady_clock::now();
  PointSet points;
  // The loader prints its lines; they are not part of the measurement.
  std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  const bool loaded = loadPointSet(path.c_str(), points) > 0;
  if (quiet == nullptr || !loaded) return -1.0;
  ReferenceTracer tracer;
  if (tracer.build(points, rd, cyd) != 0) return -1.0;
  KeepingObserver observer;
  sweepField(tracer, rd, cyd, observer);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace orvidan::bench

/*
 * Times the load of a point file and a ReferenceTracer sweep over it as one span, with an observer
 * that stores each record; a failed load or build gives -1.0.
 */
#include "reference_run.h"

#include <chrono>
#include <utility>
#include <vector>

#include "load_point_field.h"
#include "reference_tracer.h"
#include "sweep.h"

namespace orvidan::bench {
namespace {

class KeepingObserver final : public SweepObserver {
 public:
  bool limits(double, double) override { return true; }
  bool record(double x, double y, std::int64_t, const SweepProgress&) override {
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
  PointField field;
  const PointFileLoad load = loadPointField(path.c_str(), field);
  // A file that loads but holds no points counts as a failure too.
  if (load.status != Status::ok || load.count < 1) return -1.0;
  ReferenceTracer tracer;
  if (tracer.build(std::as_const(field).xs(), std::as_const(field).ys(), rd, cyd) != Status::ok) {
    return -1.0;
  }
  KeepingObserver observer;
  sweepField(tracer, observer);
  // The clock is read before the locals are destroyed, so freeing the field, tracer and records is
  // not timed.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace orvidan::bench

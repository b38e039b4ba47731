// Fuzz target: the tracing sweep on any field and any settings.
//
// Input layout: byte 0 picks the settings and the coordinate encoding, then
// come the raw settings it asks for, then the points:
//   bits 0-2: rd from kRadii (kEdgeRadii in encoding 2), 7 = the next 8 bytes
//             as a double;
//   bits 3-5: cyd from kCoefficients (kEdgeCoefficients in encoding 2), 7 = the
//             next 8 bytes as a double;
//   bits 6-7: 0 one byte per coordinate on a grid of quarters (-32 .. 31.75),
//             1 raw 8-byte doubles, 2 the edges: the grid with NaN,
//             infinities, -0.0 and values at the edges of the double range
//             mixed in, and rd and cyd from kEdgeRadii and kEdgeCoefficients,
//             3 one byte per coordinate in tenths (values such as 0.3 and 0.4
//             that lie near the ellipse).
// The edges reach the corners of the indexed tracer's double arithmetic: Y
// differences that overflow in double but not in double-extended, brought
// back within rd by a cyd down to 5e-324 (rd / cyd beyond DBL_MAX); rd at both
// ends of its quick test's range and just outside; subnormal coordinates and
// rd beside normal ones.
// Raw settings that the driver would refuse (negative or not finite) are
// replaced by their magnitude or the default, since the sweep never sees them.
//
// The program's sweep runs with both tracers, ReferenceTracer and the
// IndexedTracer of the program, and against a small model written straight
// from the tracing rules, with its own extent search and gathering on plain
// vectors. Checked on every input: all three give the same X-limits, the same
// records bit for bit, the same statistics and the same ending; the reference
// and the model leave the same flags, the indexed tracer as many points
// active; and every sweep ends, asking no more than 3n + 3
// questions of its tracer for n points: at most n gathers that absorb, n + 1
// that find nothing and n + 2 extent searches. The whole-field sweep, with
// both tracers, gives the same records, which begin with the program's, and
// absorbs exactly the points with finite coordinates. The sweep in strips,
// on three threads and on eight at strip counts drawn from the input's size,
// gives the indexed sweep's records, statistics, ending and flags wherever it
// takes the field, and leaves a field it declines untouched (survey_target.cc
// does the same on fields of the bench set's shapes, too large for the
// reference and the model).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "point_record.h"
#include "fuzz_target.h"
#include "indexed_tracer.h"
#include "reference_tracer.h"
#include "strip_sweep.h"
#include "sweep.h"
#include "sweep_checks.h"
#include "trace_run.h"

namespace {

using orvidan::fuzz::requireThat;
using orvidan::fuzz::BoundedTracer;
using orvidan::fuzz::Field;
using orvidan::fuzz::sameBits;
using orvidan::fuzz::sameOutcome;
using orvidan::fuzz::Trace;
using orvidan::fuzz::expectStripsAgree;
using orvidan::fuzz::programTrace;
using orvidan::fuzz::traceOf;

constexpr double kRadii[] = {0, 0.25, 0.5, 1, 1.5, 2, 3};
constexpr double kCoefficients[] = {0, 0.5, 1, 2, 0.2, 0.1, 3};
constexpr double kLeast = 0x1p-1074;
const double kEdgeRadii[] = {1e10, 1e-140, std::nextafter(1e-140, 0.0), 1e140,
                             std::nextafter(1e140, INFINITY), 3 * kLeast, 0.5};
constexpr double kEdgeCoefficients[] = {0, 1, 1e-300, kLeast, 1e-170, 1e-150, 1e300};
// Enough points for the indexed tracer's build to spread them over more than
// one bucket (it makes one per 256 points), few enough for the quadratic
// reference and model.
constexpr std::size_t kMostPoints = 600;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool has(std::size_t bytes) const { return size_ - at_ >= bytes; }
  std::uint8_t byte() { return data_[at_++]; }
  double rawDouble() {
    const double value = orvidan::decodeCoordinate(data_ + at_);
    at_ += 8;
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

double acceptedSetting(double raw, double fallback) {
  const double magnitude = std::fabs(raw);
  return std::isfinite(magnitude) ? magnitude : fallback;
}

// The byte values 0x80 .. 0x86 stand for these,
const double kSpecials[] = {std::nan(""), INFINITY, -INFINITY, -0.0, 1e308, -1e308, 4.9e-324};
// 0xa0 .. 0xbf for these: within three ulps of +-DBL_MAX, differences that
// overflow, subnormals, the smallest normal, points about rd = 1e-140 and
// 1e140 from the origin, and a few ulps at 1e15; the others for quarters.
constexpr double kEdges[] = {
    0x1.fffffffffffffp+1023, -0x1.fffffffffffffp+1023, 0x1.ffffffffffffep+1023,
    -0x1.ffffffffffffep+1023, 0x1.ffffffffffffdp+1023, -0x1.ffffffffffffdp+1023,
    1.5e308, -1.5e308, 9e307, -9e307,
    2 * kLeast, 3 * kLeast, -kLeast, -2 * kLeast, 0x1p-1022, 0x0.fffffffffffffp-1022,
    -0x1p-1022, 0.25 + kLeast,
    6e-141, 8e-141, 1e-140, -6e-141, 6e139, 8e139, 1e140, -6e139,
    1e15, 1e15 + 0.125, 1e15 + 0.25, 1e15 + 0.5, 1e15 - 0.125, -1e15};
static_assert(std::size(kEdges) == 32);

double gridWithSpecials(std::uint8_t b) {
  const std::size_t special = static_cast<std::size_t>(b) - 0x80;
  if (special < std::size(kSpecials)) return kSpecials[special];
  const std::size_t edge = static_cast<std::size_t>(b) - 0xa0;
  if (edge < std::size(kEdges)) return kEdges[edge];
  return static_cast<std::int8_t>(b) / 4.0;
}

Field fieldFrom(const std::uint8_t* data, std::size_t size) {
  Field field;
  Reader in(data, size);
  if (!in.has(1)) return field;
  const std::uint8_t plan = in.byte();
  const int rdChoice = plan & 7;
  const int cydChoice = (plan >> 3) & 7;
  const int encoding = plan >> 6;
  const bool edges = encoding == 2;
  if (rdChoice < 7) {
    field.rd = edges ? kEdgeRadii[rdChoice] : kRadii[rdChoice];
  } else if (in.has(8)) {
    field.rd = acceptedSetting(in.rawDouble(), field.rd);
  }
  if (cydChoice < 7) {
    field.cyd = edges ? kEdgeCoefficients[cydChoice] : kCoefficients[cydChoice];
  } else if (in.has(8)) {
    field.cyd = acceptedSetting(in.rawDouble(), field.cyd);
  }
  const std::size_t pointBytes = encoding == 1 ? 16 : 2;
  while (in.has(pointBytes) && field.xs.size() < kMostPoints) {
    if (encoding == 1) {
      field.xs.push_back(in.rawDouble());
      field.ys.push_back(in.rawDouble());
      continue;
    }
    const std::uint8_t bx = in.byte();
    const std::uint8_t by = in.byte();
    if (encoding == 0) {
      field.xs.push_back(static_cast<std::int8_t>(bx) / 4.0);
      field.ys.push_back(static_cast<std::int8_t>(by) / 4.0);
    } else if (encoding == 2) {
      field.xs.push_back(gridWithSpecials(bx));
      field.ys.push_back(gridWithSpecials(by));
    } else {
      field.xs.push_back(static_cast<std::int8_t>(bx) / 10.0);
      field.ys.push_back(static_cast<std::int8_t>(by) / 10.0);
    }
  }
  return field;
}

// The model: the tracing rules step by step, on plain vectors.
class ModelSweep {
 public:
  explicit ModelSweep(const Field& field) : f_(field), active_(field.xs.size(), 1) {}

  Trace run() {
    Trace trace;
    extent();
    trace.minX = f_.xs[min_];
    trace.maxX = f_.xs[max_];
    double posX = 0;
    double posY = 0;
    bool restart = true;
    for (;;) {
      if (restart) {
        posX = f_.xs[min_];
        posY = f_.ys[min_];
      }
      double cx = 0;
      double cy = 0;
      const std::int64_t n = gather(posX, posY, cx, cy);
      if (n > 0) {
        trace.records.push_back(cx);
        trace.records.push_back(cy);
        trace.absorbed += n;
        posX = cx;
        posY = cy;
        restart = false;
        if (!reachesRightmost(posX)) break;
        continue;
      }
      ++trace.islets;
      const bool found = extent();
      if (!found || restart) {
        const long double reach = static_cast<long double>(posX) + f_.rd;
        if (static_cast<long double>(f_.xs[max_]) > reach) {
          trace.intervalLeft = true;
          trace.intervalFrom = static_cast<double>(reach);
          trace.intervalTo = f_.xs[max_];
        }
        break;
      }
      if (!reachesRightmost(posX)) break;
      restart = true;
    }
    trace.active = active_;
    return trace;
  }

 private:
  // The end test: the rightmost X against posX + rd, formed unrounded.
  bool reachesRightmost(double posX) const {
    return static_cast<long double>(f_.xs[max_]) >= static_cast<long double>(posX) + f_.rd;
  }

  bool extent() {
    std::size_t first = 0;
    while (first < active_.size() && active_[first] == 0) ++first;
    if (first == active_.size()) return false;
    min_ = max_ = first;
    for (std::size_t j = first + 1; j < active_.size(); ++j) {
      if (active_[j] == 0) continue;
      if (f_.xs[j] < f_.xs[min_]) min_ = j;
      if (f_.xs[j] > f_.xs[max_]) max_ = j;
    }
    return true;
  }

  std::int64_t gather(double posX, double posY, double& cx, double& cy) {
    double sumX = 0;
    double sumY = 0;
    std::int64_t n = 0;
    for (std::size_t i = 0; i < active_.size(); ++i) {
      if (active_[i] == 0) continue;
      const long double dx = static_cast<long double>(posX) - f_.xs[i];
      const long double t = (static_cast<long double>(posY) - f_.ys[i]) * f_.cyd;
      if (!(f_.rd >= sqrtl(dx * dx + t * t))) continue;
      sumX = static_cast<double>(static_cast<long double>(sumX) + f_.xs[i]);
      sumY = static_cast<double>(static_cast<long double>(sumY) + f_.ys[i]);
      active_[i] = 0;
      ++n;
    }
    if (n > 0) {
      cx = static_cast<double>(static_cast<long double>(sumX) / n);
      cy = static_cast<double>(static_cast<long double>(sumY) / n);
    }
    return n;
  }

  const Field& f_;
  std::vector<std::int32_t> active_;
  std::size_t min_ = 0;
  std::size_t max_ = 0;
};

// The whole-field sweep with a fresh `Tracer`: it ends, having absorbed
// every point whose coordinates are finite and no other, asking no more than
// 5n + 5 questions (each record at most a gather and an extent search, each
// empty gather one more of each, and one more search after retiring).
template <class Tracer>
std::vector<double> wholeFieldRecords(const Field& field) {
  Tracer tracer;
  requireThat(tracer.build(field.xs, field.ys, field.rd, field.cyd) == orvidan::Status::ok,
              "a small field can be indexed");
  const auto points = static_cast<std::int64_t>(field.xs.size());
  BoundedTracer<Tracer> bounded(tracer, 5 * points + 5);
  orvidan::testing::TraceRun run;
  orvidan::testing::CollectingObserver observer(run);
  const orvidan::SweepOutcome outcome = orvidan::sweepField(bounded, observer, true);
  std::int64_t finite = 0;
  for (std::size_t i = 0; i < field.xs.size(); ++i) {
    finite += std::isfinite(field.xs[i]) && std::isfinite(field.ys[i]);
  }
  requireThat(outcome.noActivePoint && !outcome.stopped, "the whole field ends with no point left");
  requireThat(outcome.progress.absorbed == finite, "the whole field absorbs every finite point");
  requireThat(outcome.retired == points - finite && orvidan::countActive(tracer.flags()) == 0,
              "the whole field leaves exactly the points that cannot be gathered");
  std::vector<double> records;
  for (const orvidan::testing::Point& p : run.records) {
    records.push_back(p.first);
    records.push_back(p.second);
  }
  return records;
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const Field field = fieldFrom(data, size);
  if (field.xs.empty()) return 0;

  const Trace modelled = ModelSweep(field).run();
  const Trace referenced = programTrace<orvidan::ReferenceTracer>(field);
  requireThat(sameOutcome(referenced, modelled) && referenced.active == modelled.active,
              "the reference sweep follows the tracing rules");
  // The index built on one thread, two, and more than most shares have points.
  static orvidan::WorkerTeam one(1);
  static orvidan::WorkerTeam two(2);
  static orvidan::WorkerTeam eight(8);
  for (orvidan::WorkerTeam* team : {&one, &two, &eight}) {
    const Trace indexed = programTrace<orvidan::IndexedTracer>(field, nullptr, team);
    requireThat(sameOutcome(indexed, referenced),
                "the indexed sweep gives the reference results at every thread count");
  }
  const Trace indexed = programTrace<orvidan::IndexedTracer>(field);
  static orvidan::WorkerTeam three(3);
  expectStripsAgree(field, three, 1 + static_cast<std::int64_t>(size % 5), indexed);
  expectStripsAgree(field, eight, 2 + static_cast<std::int64_t>(size % 17), indexed);

  const std::vector<double> whole = wholeFieldRecords<orvidan::IndexedTracer>(field);
  const std::vector<double> wholeReference = wholeFieldRecords<orvidan::ReferenceTracer>(field);
  requireThat(whole.size() == wholeReference.size() &&
                  std::equal(whole.begin(), whole.end(), wholeReference.begin(), sameBits),
              "both tracers give the same whole-field records");
  requireThat(whole.size() >= indexed.records.size() &&
                  std::equal(indexed.records.begin(), indexed.records.end(), whole.begin(),
                             sameBits),
              "the whole field begins with the program's records");
  return 0;
}

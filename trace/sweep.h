// The tracing sweep's rules, shared by every way of answering its two
// questions. A tracer is built once with the field and the settings rd and
// cyd, owns the field's flags and answers what the Tracer concept below asks.
//
// The sweep starts at the leftmost point, gathers, moves to each centroid and
// gathers again; an empty gather counts an islet, renews the extent and
// restarts at the leftmost active point. It ends when the position passes
// within rd of the rightmost X, when no point is left active, or when a gather
// right after a restart absorbs nothing (a point that cannot be gathered even
// around itself: an infinite coordinate or a NaN).
//
// The whole-field sweep, an extension the program never uses, follows the
// same rules up to the point where that sweep ends and then goes on: where
// the position reaches the rightmost X it restarts at the leftmost active
// point, and at a restart that gathers nothing it leaves every point with a
// coordinate that is not finite untraced and restarts; it ends only when no
// point is left active.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>

#include "extended.h"

namespace orvidan {

// The number of flags that are 1, which is the number of points still active.
template <std::integral Flag>
std::int64_t countActive(std::span<const Flag> flags) {
  std::int64_t sum = 0;
  for (const Flag flag : flags) sum += flag;
  return sum;
}

// What the sweep asks of a tracer:
//   findExtent: the extent search over the active points (see
//               trace/reference/extent.h)
//   gather:     the ellipse gathering around (posX, posY) with the tracer's rd
//               and cyd (see trace/reference/ellipse_gather.h), returning how
//               many points it absorbed
//   x, y:       the coordinates of the point an extent search named
//   rd:         the tracing radius it was built with, for the end test
//   flags:      the flags of every point (in the tracer's own order, of an
//               integer type of the tracer's choosing), for countActive
//   retireUngatherable: clears the flag of every active point with a
//               coordinate that is not finite, returning how many, so that
//               extent searches pass them over (the whole-field sweep only)
template <class T>
concept Tracer = requires(T& tracer, const T& view, std::int64_t& index, double& centroid,
                          double position) {
  { tracer.findExtent(index, index) } -> std::same_as<bool>;
  { tracer.gather(position, position, centroid, centroid) } -> std::same_as<std::int64_t>;
  { view.x(index) } -> std::same_as<double>;
  { view.y(index) } -> std::same_as<double>;
  { view.rd() } -> std::same_as<double>;
  { countActive(view.flags()) } -> std::same_as<std::int64_t>;
  { tracer.retireUngatherable() } -> std::same_as<std::int64_t>;
};

// What the sweep has done up to and including one record.
struct SweepProgress {
  std::int64_t absorbed = 0;  // points absorbed so far
  std::int64_t islets = 0;    // empty gathers so far
  std::int64_t chain = 0;     // the chain of this record, from 0: each restart begins one
  bool chainBegins = false;   // this record is the first after a restart
};

// The points the latest gather absorbed, by file index in file order, for
// an observer that keeps which record absorbed each point. Valid during
// SweepObserver::record() for the k below its `gathered`.
class GatheredPoints {
 public:
  virtual std::uint32_t fileIndex(std::int64_t k) const = 0;

 protected:
  ~GatheredPoints() = default;
};

// GatheredPoints of a tracer that tells them itself (IndexedTracer).
template <class T>
class GatheredBy final : public GatheredPoints {
 public:
  explicit GatheredBy(const T& tracer) : tracer_(tracer) {}
  std::uint32_t fileIndex(std::int64_t k) const override { return tracer_.gatheredFileIndex(k); }

 private:
  const T& tracer_;
};

// Receives what the sweep produces, as it is produced.
class SweepObserver {
 public:
  virtual ~SweepObserver() = default;
  // The X-limits of the field, from the first extent search. Returning false
  // stops the sweep before its first gather.
  virtual bool limits(double minX, double maxX) = 0;
  // One centroid record, `gathered` the points its gather absorbed, and the
  // progress including that gather. Returning false stops the sweep before the
  // record is counted as made.
  virtual bool record(double x, double y, std::int64_t gathered, const SweepProgress& progress) = 0;
  // Where the points of each record's gather can be read, told before the
  // sweep starts by whoever runs it; an observer that does not read them
  // ignores it.
  virtual void gatheredFrom(const GatheredPoints&) {}
};

struct SweepOutcome {
  std::int64_t recordsMade = 0;
  SweepProgress progress;
  bool stopped = false;        // the observer refused the limits or a record
  bool noActivePoint = false;  // an extent search found every point absorbed
  bool ungatherable = false;   // a restart gathered nothing, not even its own point
  // The whole-field sweep: points left untraced for a coordinate that is not
  // finite, their flags cleared (countActive no longer counts them).
  std::int64_t retired = 0;
  // Set when the sweep ended with no point left to restart at, or at a point
  // that gathers nothing, while the rightmost X still lay beyond posX + rd.
  bool intervalLeft = false;
  double intervalFrom = 0.0;  // posX + rd, rounded to double for display
  double intervalTo = 0.0;    // the rightmost X
};

// Runs the whole sweep; with `wholeField`, the whole-field sweep. REQUIRES:
// the field has at least one point and every point is active.
template <Tracer T>
SweepOutcome sweepField(T& tracer, SweepObserver& observer, bool wholeField = false) {
  const double rd = tracer.rd();
  SweepOutcome outcome;
  std::int64_t minIndex = 0;
  std::int64_t maxIndex = 0;
  tracer.findExtent(minIndex, maxIndex);
  if (!observer.limits(tracer.x(minIndex), tracer.x(maxIndex))) {
    outcome.stopped = true;
    return outcome;
  }
  std::int64_t chains = 0;
  for (;;) {
    double posX = tracer.x(minIndex);
    double posY = tracer.y(minIndex);
    bool justRestarted = true;
    for (;;) {
      double centroidX = 0.0;
      double centroidY = 0.0;
      const std::int64_t gathered = tracer.gather(posX, posY, centroidX, centroidY);
      if (gathered > 0) {
        outcome.progress.absorbed += gathered;
        outcome.progress.chainBegins = justRestarted;
        if (justRestarted) outcome.progress.chain = chains++;
        if (!observer.record(centroidX, centroidY, gathered, outcome.progress)) {
          outcome.stopped = true;
          return outcome;
        }
        ++outcome.recordsMade;
        posX = centroidX;
        posY = centroidY;
        justRestarted = false;
        if (!reachesRightmost(tracer.x(maxIndex), posX, rd)) {
          if (!wholeField) return outcome;
          if (!tracer.findExtent(minIndex, maxIndex)) {
            outcome.noActivePoint = true;
            return outcome;
          }
          break;
        }
        continue;
      }
      bool anyActive = tracer.findExtent(minIndex, maxIndex);
      ++outcome.progress.islets;
      if (wholeField && anyActive && justRestarted) {
        outcome.retired += tracer.retireUngatherable();
        anyActive = tracer.findExtent(minIndex, maxIndex);
        justRestarted = false;
      }
      if (!anyActive || justRestarted) {
        outcome.noActivePoint = !anyActive;
        outcome.ungatherable = anyActive;
        const Extended reach = static_cast<Extended>(posX) + rd;
        if (!wholeField && static_cast<Extended>(tracer.x(maxIndex)) > reach) {
          outcome.intervalLeft = true;
          outcome.intervalFrom = static_cast<double>(reach);
          outcome.intervalTo = tracer.x(maxIndex);
        }
        return outcome;
      }
      if (!wholeField && !reachesRightmost(tracer.x(maxIndex), posX, rd)) return outcome;
      break;
    }
  }
}

}  // namespace orvidan

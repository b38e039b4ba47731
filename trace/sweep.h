// The tracing sweep's control flow, shared by every way of answering its two
// questions. A Tracer owns the field's flags and answers them:
//
//   bool findExtent(std::int64_t& minIndex, std::int64_t& maxIndex);
//       the extent search over the active points (see trace/extent.h)
//   std::int64_t gather(double rd, double cyd, double posX, double posY,
//                       double& centroidX, double& centroidY);
//       the ellipse gathering (see trace/ellipse.h), returning how many
//       points it absorbed
//   double x(std::int64_t index), double y(std::int64_t index);
//       the coordinates of the point an extent search named
//
// The sweep starts at the leftmost point, gathers, moves to each centroid and
// gathers again; an empty gather counts an islet, renews the extent and
// restarts at the leftmost active point. It ends when the position passes
// within rd of the rightmost X, when no point is left active, or when a gather
// right after a restart absorbs nothing (a point that cannot be gathered even
// around itself: an infinite coordinate or a NaN).
#pragma once

#include <cstdint>

#include "extended.h"

namespace orvidan {

// What the sweep has done up to and including one record.
struct SweepProgress {
  std::int64_t absorbed = 0;  // points absorbed so far
  std::int64_t islets = 0;    // empty gathers so far
};

// Receives what the sweep produces, as it is produced.
class SweepObserver {
 public:
  virtual ~SweepObserver() = default;
  // The X-limits of the field, from the first extent search.
  virtual void limits(double minX, double maxX) = 0;
  // One centroid record and the progress including its gather. Returning
  // false stops the sweep before the record is counted as made.
  virtual bool record(double x, double y, const SweepProgress& progress) = 0;
};

struct SweepOutcome {
  std::int64_t recordsMade = 0;
  SweepProgress progress;
  bool stopped = false;  // the observer refused a record
  // Set when the sweep ended with no point left to restart at, or at a point
  // that gathers nothing, while the rightmost X still lay beyond posX + rd.
  bool intervalLeft = false;
  double intervalFrom = 0.0;  // posX + rd, rounded to double for display
  double intervalTo = 0.0;    // the rightmost X
};

// Runs the whole sweep. REQUIRES: the field has at least one point and every
// point is active.
template <class Tracer>
SweepOutcome sweepField(Tracer& tracer, double rd, double cyd, SweepObserver& observer) {
  SweepOutcome outcome;
  std::int64_t minIndex = 0;
  std::int64_t maxIndex = 0;
  tracer.findExtent(minIndex, maxIndex);
  observer.limits(tracer.x(minIndex), tracer.x(maxIndex));
  for (;;) {
    double posX = tracer.x(minIndex);
    double posY = tracer.y(minIndex);
    bool justRestarted = true;
    for (;;) {
      double centroidX = 0.0;
      double centroidY = 0.0;
      const std::int64_t gathered = tracer.gather(rd, cyd, posX, posY, centroidX, centroidY);
      if (gathered > 0) {
        outcome.progress.absorbed += gathered;
        if (!observer.record(centroidX, centroidY, outcome.progress)) {
          outcome.stopped = true;
          return outcome;
        }
        ++outcome.recordsMade;
        posX = centroidX;
        posY = centroidY;
        justRestarted = false;
        if (!reachesRightmost(tracer.x(maxIndex), posX, rd)) return outcome;
        continue;
      }
      const bool anyActive = tracer.findExtent(minIndex, maxIndex);
      ++outcome.progress.islets;
      if (!anyActive || justRestarted) {
        const Extended reach = static_cast<Extended>(posX) + rd;
        if (static_cast<Extended>(tracer.x(maxIndex)) > reach) {
          outcome.intervalLeft = true;
          outcome.intervalFrom = static_cast<double>(reach);
          outcome.intervalTo = tracer.x(maxIndex);
        }
        return outcome;
      }
      if (!reachesRightmost(tracer.x(maxIndex), posX, rd)) return outcome;
      break;
    }
  }
}

}  // namespace orvidan

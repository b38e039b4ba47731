// The plain summary of a trace, in plain-ASCII Czech: the settings, points
// read, centroids, points untraced (count and percent), islets and chains,
// and, when more than a tenth of the points are left untraced, one warning
// line that says why and what to do about it.
#pragma once

#include <cstdio>

#include "orvidan/trace.h"
#include "trace_request.h"

namespace orvidan::num {

// Prints the figures on standard error after a trace, as notes of
// orvidan-num, and the warning when it applies.
void reportTraceSummary(const orvidan::TraceSummary& summary, const TraceRequest& request);

// Prints the figures, and the mean of points absorbed per centroid, on
// standard output for info, one "Label: value" line each, and the warning
// on standard error.
void printTraceFigures(const orvidan::TraceSummary& summary, const TraceRequest& request);

}  // namespace orvidan::num

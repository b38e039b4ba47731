// The plain summary of a trace, in plain-ASCII Czech: the settings, points
// read, centroids, points untraced (count and percent), islets and chains,
// and one warning line that says why and what to do about it when a NaN or
// infinite coordinate stopped the sweep, or when more than a tenth of the
// points are left untraced.
#pragma once

#include <cstdio>

#include "trace_request.h"
#include "trace_table.h"

namespace orvidan::num {

// Prints the figures on standard error after a trace, as notes of
// orvidan-num, and the warning when it applies.
void reportTraceSummary(const TracedTable& traced, const TraceRequest& request);

// Prints the figures, and the mean of points absorbed per centroid, on
// standard output for info, one "Label: value" line each, and the warning
// on standard error.
void printTraceFigures(const TracedTable& traced, const TraceRequest& request);

// Warns, before any trace, that the field's first point with a NaN or
// infinite coordinate (of `count`, point `first` from 0) will stop the
// sweep of the program and of trace.
void warnNonFinite(std::int64_t first, std::int64_t count);

}  // namespace orvidan::num

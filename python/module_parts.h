// What the files of the extension orvidan._orvidan share: orvidan_module.cc
// defines the module, trace() and TraceResult; points_binding.cc the points
// of files (Points, read, write, trace_points) and the radii. Called with the
// GIL held.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "orvidan/trace.h"

// Raises ValueError, as orvidan.trace() does, for an rd or cyd the sweep
// refuses.
void checkTraceSettings(double rd, double cyd);

// A TraceResult of `summary` and the centroids' X, Y `rows` (taken), with the
// summary's labels and restarts (taken) where `labels` and `restarts` say;
// `nonFiniteStop` is the index of the point, not finite, that stopped the
// sweep short of its field, or -1.
pybind11::object traceResultOf(orvidan::TraceSummary& summary, std::vector<double>&& rows,
                               bool labels, bool restarts, std::int64_t nonFiniteStop);

// Adds Points, read(), write(), trace_points(), neighbour_distances() and
// gather_radii() to the module.
void addPointFunctions(pybind11::module_& m);

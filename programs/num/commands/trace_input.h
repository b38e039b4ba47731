// openTraceInput: the source of trace as the files its trace reads
// (analysis/trace_source.h). A regular point file is taken as it is, its
// records traced where they lie; any other source (text, LAS, GIS, a point
// file on a pipe) is streamed through its format's reader into temporary
// files, so that no source is held in memory whole. What the reading
// reports is what readSourceTable (formats/table_target.h) reports.
#pragma once

#include "format.h"
#include "trace_source.h"

namespace orvidan::num {

// Opens `path` ("-": standard input), of `format` (sourceFormat), into
// `source`; false after reporting.
bool openTraceInput(const Format& format, const char* path, const ReadOptions& options,
                    TraceSource& source);

}  // namespace orvidan::num

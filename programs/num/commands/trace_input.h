// The source of trace, read as its format allows, and its trace. A point
// file or a LAS file goes into the files its trace reads again
// (analysis/trace_source.h): a regular point file is taken as it is, its
// records traced where they lie, a LAS file or a point file on a pipe is
// streamed into temporary files, so that neither is held in memory whole.
// Any other source (text, GIS), whose attributes may be texts, is read into
// a table in memory. What the reading reports is what readSourceTable
// (formats/table_target.h) reports.
//
// Ownership: the input owns its files and its table. Single-threaded.
#pragma once

#include <string>

#include "format.h"
#include "point_stream.h"
#include "progress.h"
#include "trace_request.h"
#include "trace_source.h"
#include "trace_table.h"

namespace orvidan::num {

struct TraceInput {
  // `shown` names the source in messages; `folder` is the last folder for
  // its temporary files.
  TraceInput(std::string shown, std::string folder) : files(std::move(shown), std::move(folder)) {}

  bool inFiles = false;  // the source is in `files`, else in `table`
  TraceSource files;
  PointTable table;
};

// Opens `path` ("-": standard input), of `format` (sourceFormat), into
// `input`; false after reporting.
bool openTraceInput(const Format& format, const char* path, const ReadOptions& options,
                    TraceInput& input);

// Traces `input` as traceSource or traceTable does; with `untraced`, fills
// it with the points left untraced (keep.labels must then be set). False
// after reporting.
bool traceInput(TraceInput& input, const TraceRequest& request, TraceKeeping keep,
                Progress& progress, TracedTable& result, PointTable* untraced);

}  // namespace orvidan::num

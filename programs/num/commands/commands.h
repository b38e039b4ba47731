// The four commands of orvidan-num. Each carries out one parsed command line
// and returns the exit status: 0 on success, 1 after reporting a failure, in
// which case no result file has been left behind.
#pragma once

#include "command_line.h"

namespace orvidan::num {

// import SOURCE NUM: points from text, LAS or a GIS source into a point file,
// and the source's coordinate system into the point file's sidecar.
int runImport(const CommandLine& line);

// export NUM [TARGET]: a point file as LAS, as a GIS layer or as text (on
// standard output without TARGET), the writer chosen by the extension.
int runExport(const CommandLine& line);

// info NUM: the figures of a point file, on standard output.
int runInfo(const CommandLine& line);

// plot INPUT [TRACE] -o FILE.svg: a picture of a field and its tracing.
int runPlot(const CommandLine& line);

// trace SOURCE TARGET --rd R: the trace of any source, with its attributes.
int runTrace(const CommandLine& line);

}  // namespace orvidan::num

// trace SOURCE... --to FOLDER [--as EXT] [--jobs N]: the trace of many
// files with the same settings, each into FOLDER under its own name (its
// extension replaced by EXT when given), several at once in worker
// processes (worker_processes.h): at most N, or one for each CPU of the
// affinity mask, never more, the CPUs shared out among them for their
// traces. One progress line shows the files done; a file that fails is
// reported and leaves nothing in FOLDER, and the others go on. A summary
// table (file, points, centroids, untraced, islets, time) goes to standard
// output at the end; the status is 1 when any file failed.
#pragma once

#include "command_line.h"

namespace orvidan::num {

// Reports, and returns false, when the batch's options do not go together:
// --as or --jobs without --to, --untraced with it, standard input ("-")
// among its sources.
bool checkBatchOptions(const CommandLine& line);

// Carries out the batch of `line` (line.batchFolder set) and returns the
// exit status.
int runTraceBatch(const CommandLine& line);

}  // namespace orvidan::num

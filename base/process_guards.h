// The guards both programs put up first thing in main, against surroundings
// that would otherwise kill a run without a word or send its bytes astray.
#pragma once

namespace orvidan {

// 1. A standard descriptor (0, 1 or 2) that the caller closed is opened on
//    /dev/null, so that no file of the run takes its number: an output file
//    would otherwise become standard output and receive the console lines.
// 2. SIGXFSZ and SIGPIPE are ignored: a write past the file-size limit
//    (ulimit -f) or to a pipe whose reader has gone then fails with EFBIG or
//    EPIPE, and the program reports it as any failed write.
// REQUIRES: called once, before any file is opened; single-threaded.
void guardProcess();

}  // namespace orvidan

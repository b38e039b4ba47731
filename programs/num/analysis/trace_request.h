// TraceRequest: what a command of orvidan-num asks of a trace (trace, and info
// and plot with --rd), as the command line gave it. Plain values.
#pragma once

namespace orvidan::num {

struct TraceRequest {
  bool hasRadius = false;       // --rd was given
  double rd = 0.0;              // --rd: finite, not negative
  double cyd = 0.2;             // --cyd: finite, not negative; orvidan's default
  bool hasCoefficient = false;  // --cyd was given
  bool wholeField = false;      // --whole-field
  int threads = 0;              // threads of the trace; 0: every CPU the command may use
};

}  // namespace orvidan::num

// TraceSettings: the four settings of one run, named after their options. The
// driver owns the one record of a run; the parser fills it, the screens and the
// sweep only read it.
#pragma once

#include "parse_options.h"

namespace orvidan {

struct TraceSettings {
  char fic[kFileNameCapacity] = "in.num";   // input file name
  char foc[kFileNameCapacity] = "out.num";  // output file name
  double rd = 0.02;                         // tracing radius
  double cyd = 0.2;                         // Y-axis transformation coefficient
};

}  // namespace orvidan

/*
 * Gives each status a fixed text; the texts are string literals, so they live as long as the
 * program and the caller must not free them.
 */
#include "orvidan/status.h"

namespace orvidan {

const char* describe(Status status) {
  switch (status) {
    case Status::ok: return "ok";
    case Status::badRadius: return "the tracing radius rd is negative, NaN or infinite";
    case Status::badCoefficient: return "the coefficient cyd is negative, NaN or infinite";
    case Status::lengthMismatch: return "the X and Y arrays differ in length";
    case Status::tooManyPoints: return "the field has 2^32 - 1 points or more";
    case Status::noMemory: return "out of memory";
    case Status::cannotOpen: return "the input cannot be opened";
    case Status::cannotRead: return "the input cannot be read";
    case Status::cannotCreate: return "the output cannot be created";
    case Status::cannotWrite: return "the output cannot be written";
    case Status::stopped: return "stopped by the caller";
  }
  // Reached only by a value outside the cases above; with no default label, compilers can warn
  // about an enumerator without a case.
  return "unknown status";
}

}  // namespace orvidan

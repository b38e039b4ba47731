// The point file, orvidan's own format, as the table of formats knows it:
// named *.num, 16-byte records of X and Y without attributes, its coordinate
// system in a sidecar (sidecar.h).
#pragma once

#include "format.h"

namespace orvidan::num {

extern const Format kPointFileFormat;

}  // namespace orvidan::num

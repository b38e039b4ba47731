// Reading a text of points from a file or standard input ("-") into a
// PointConsumer, block by block, so that memory does not grow with the text
// and a refused line is reported as soon as it has been read. The format is
// that of text_parser.h. Failures are reported on standard error.
#pragma once

#include <cstdint>

#include "point_stream.h"
#include "text_columns.h"

namespace orvidan::num {

// Streams the points of the text `path` into `consumer`. Returns false after
// reporting a failure: the input cannot be read or shrank while it was read,
// a bad line (its number and start), columns that cannot be found, or a text
// that is not empty but holds no point (an empty text gives no points and
// succeeds). A consumer that stops the reading has reported why itself.
bool readText(const char* path, const TextColumns& columns, PointConsumer& consumer);

}  // namespace orvidan::num

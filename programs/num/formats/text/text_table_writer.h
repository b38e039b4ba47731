// Writing a table of points as text: a header line of the column names, then
// one line a point, X, Y and every attribute in the shortest decimal form
// that reads back to the same doubles. A name ending in .csv is written with
// commas, any other with blanks.
#pragma once

#include "format.h"

namespace orvidan::num {

// Writes `write.table` into `sink`. False when the sink fails.
bool writeTextTable(const TableWrite& write, ByteSink& sink);

}  // namespace orvidan::num

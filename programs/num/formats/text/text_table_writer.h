// Writing a table of points as text: a header line of the column names, then
// one line a point, X, Y and every attribute, a number in the shortest
// decimal form that reads back to the same double, a text as it is. A name
// ending in .csv is written with commas, any other with blanks. A name or a
// text is quoted (a quote in it doubled) when it is empty or holds a blank,
// a tab, a quote, a comma or a semicolon, so that the text reader
// (text_parser.h) splits the line back into the same fields; a line end in
// it, which no field can hold, is written as a blank, with a note.
#pragma once

#include "format.h"

namespace orvidan::num {

// Writes `write.table` into `sink`. False when the sink fails.
bool writeTextTable(const TableWrite& write, ByteSink& sink);

}  // namespace orvidan::num

// Text with columns as the table of formats knows it: *.txt, *.csv, *.tsv and
// *.xyz, read as text_parser.h describes and written as text_table_writer.h
// does. Its first bytes tell text by what they lack: NUL bytes, and control
// bytes other than the line ends, tabs and form feeds but for a stray one.
#pragma once

#include <cstdint>

#include "format.h"

namespace orvidan::num {

extern const Format kTextFormat;

// True when none of the `size` bytes is NUL and at most one in 32 is another
// control byte than tab, line feed, vertical tab, form feed and carriage
// return; false for no bytes.
bool looksLikeText(const unsigned char* bytes, std::int64_t size);

}  // namespace orvidan::num

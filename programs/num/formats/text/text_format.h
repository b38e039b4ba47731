// Text with columns as the table of formats knows it: *.txt, *.csv, *.tsv and
// *.xyz, read as text_parser.h describes and written as text_table_writer.h
// does. Text is not told by its content: it is what a source is when no
// other format claims it.
#pragma once

#include <cstdint>

#include "format.h"

namespace orvidan::num {

extern const Format kTextFormat;

// Reads a text source as kTextFormat does, handing the first block of a pipe
// to `refusesStream` (text_import.h).
bool readTextSource(const char* path, const ReadOptions& options, PointConsumer& consumer,
                    bool (*refusesStream)(const char* name, const unsigned char* bytes,
                                          std::int64_t size));

}  // namespace orvidan::num

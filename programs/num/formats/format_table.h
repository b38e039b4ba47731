// The one table of orvidan-num's formats: every command asks it, and only
// it, what a file name or a stream is, and reads a source through it. Each
// format declares itself in its folder (io/format.h); the table lists them.
//
// One rule tells what a source is, for every command: the format chosen with
// --format; GIS when a layer is chosen; else the format whose extension (or
// prefix) the name bears; else its first bytes: LAS and GIS by their
// signatures, text when they are text, a point file when they are not and
// the source is standard input, a pipe, or a file whose size is a multiple
// of 16 bytes. Anything else is refused with a message that says what was
// seen and how to choose. A stream's first bytes are held for its reader
// (input_file.h), so a pipe is told as a named file is.
#pragma once

#include <span>

#include "format.h"

namespace orvidan::num {

// Every format, in the order the rules try them.
std::span<const Format* const> formatTable();

// The format of --format's word ("num", "text", "las", "gis"), or null.
const Format* formatNamed(const char* name);

// True when the name ends in one of the format's extensions (letter case
// ignored) or starts with one of its prefixes.
bool namesFormat(const char* path, const Format& format);

// The format a name claims by a prefix, else by an extension (of a format's
// targets or further sources), or null ("CSV:f.csv" is GDAL's, "f.csv" text).
const Format* formatOfName(const char* path);

// The format of the source `path` ("-": standard input) by the rule above,
// or null after reporting why it cannot be told.
const Format* sourceFormat(const char* path, const ReadOptions& options);

// The format of the target `path`: GIS by its name, a point file by .num,
// LAS by .las, text otherwise ("-" included).
const Format& targetFormat(const char* path);

// Reads the source `path` in `format` into `consumer`.
bool readSource(const Format& format, const char* path, const ReadOptions& options,
                PointConsumer& consumer);

}  // namespace orvidan::num

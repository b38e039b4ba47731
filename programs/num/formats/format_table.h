// The one table of orvidan-num's formats: every command asks it, and only
// it, what a file name or a stream is, and reads a source through it. Each
// format declares itself in its folder (io/format.h); the table lists them.
//
// What a name stands for depends today on the command that meets it, by the
// rules below, each said once here. Pure but for the first bytes of a named
// regular file (or of standard input, when that is one), which the rules that
// tell LAS by its content read without using them up.
#pragma once

#include <span>

#include "format.h"

namespace orvidan::num {

// Every format, in the order the rules try them.
std::span<const Format* const> formatTable();

// True when the name ends in one of the format's extensions (letter case
// ignored) or starts with one of its prefixes.
bool namesFormat(const char* path, const Format& format);

// The source of trace, and of info and plot with --rd: GIS by its name or
// with a layer chosen, a point file by its extension, LAS by its first bytes,
// text otherwise ("-" included).
const Format& traceSourceFormat(const char* path, const ReadOptions& options);

// The source of info, export and plot without --rd, which take a point file
// of any name: GIS by its name, LAS by its first bytes, text by its
// extensions, a point file otherwise ("-" included).
const Format& pointsSourceFormat(const char* path);

// The source of import: GIS by its name or with a layer chosen, LAS by its
// first bytes, text otherwise.
const Format& importSourceFormat(const char* path, const ReadOptions& options);

// The target of trace: GIS by its name, a point file or LAS by its
// extension, text otherwise ("-" included).
const Format& traceTargetFormat(const char* path);

// The target of export: LAS by its extension, GIS by its name, text
// otherwise ("-" included).
const Format& exportTargetFormat(const char* path);

// Reads the source `path` in `format` into `consumer`. A text that turns out,
// in a pipe, to be another format's stream is refused with a message.
bool readSource(const Format& format, const char* path, const ReadOptions& options,
                PointConsumer& consumer);

}  // namespace orvidan::num

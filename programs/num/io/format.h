// Format: what one file format of orvidan-num declares of itself, for the one
// table of formats (formats/format_table.h) that every command asks what a
// name or a stream is. Each format's folder under formats/ defines one Format
// constant; the table lists them. Formats never reach one another.
//
// A Format is a constant of static storage: its texts and lists live as long
// as the program. Its functions report their own failures on standard error
// and return false, as the readers and writers of point_stream.h do.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "byte_sink.h"
#include "column_choice.h"
#include "point_stream.h"

namespace orvidan::num {

class Progress;

enum class FormatId { pointFile, text, las, gis };

struct Format;

// How a source is read: plain values pointing into the command line.
struct ReadOptions {
  const Format* format = nullptr;  // the format chosen (--format); null: told by the table's rule
  ColumnChoice x;                // a text's X column (--x)
  ColumnChoice y;                // a text's Y column (--y)
  const char* layer = nullptr;   // a GIS source's layer (--layer); null: the only one
  bool attributes = true;        // false: X and Y alone are wanted, as import keeps them
};

// What a table is written as: the points, and for the centroids of a trace
// the records where its chains begin, which a GIS target draws as lines.
// Everything it points to is the caller's and outlives the write.
struct TableWrite {
  const char* path = nullptr;                          // the target's name, "-": standard output
  const PointTable* table = nullptr;
  const std::vector<std::int64_t>* restarts = nullptr;  // null: no chains
  Progress* progress = nullptr;
  const char* what = nullptr;                          // the step's name on the progress line
  double lasScale = 0.0;  // a LAS target's scale of X and Y; 0: the writer's default
};

// The most first bytes of a source that the formats are told by.
inline constexpr std::int64_t kFormatStartBytes = 4096;

struct Format {
  FormatId id;
  const char* name;                          // "num", "text", "las", "gis"
  std::span<const char* const> extensions;   // with the dot, matched ignoring letter case
  std::span<const char* const> readExtensions;  // further extensions of sources it reads
  std::span<const char* const> prefixes;     // names that start so belong to the format
  // True when `bytes`, the first `size` bytes of a file (up to
  // kFormatStartBytes), start this format; null for a format not told by its
  // content this way.
  bool (*recognises)(const unsigned char* bytes, std::int64_t size);
  // Streams every point of `path` ("-": standard input) into `consumer`.
  bool (*read)(const char* path, const ReadOptions& options, PointConsumer& consumer);
  // Writes the table into `sink` in order; null for a format whose writer
  // makes its files by name.
  bool (*writeStream)(const TableWrite& write, ByteSink& sink);
  // Writes the table as the file `staged`, the name in an OutputFolder
  // (output_folder.h) under which the target `write.path` is made, the
  // folder putting it in place; null for a streamed format.
  bool (*writeFile)(const TableWrite& write, const char* staged);
  // Reports and returns false when this build cannot write the format at all,
  // for the target `path`; null for a format every build writes.
  bool (*available)(const char* path) = nullptr;
  // Adds to `names` the files that go with the file `path` of this format
  // beside it (a point file's sidecar, a shapefile's .shx and .dbf), which a
  // result of the format writes or removes and a source's reading may read;
  // null for a format of one file.
  void (*companions)(const char* path, std::vector<std::string>& names) = nullptr;
};

}  // namespace orvidan::num

// The sources and targets of the commands that trace (trace, and info and
// plot with --rd): which format a file name stands for, reading a whole
// source into a PointTable, and writing a table to a target. Each function
// reports its own failure on standard error and returns false.
#pragma once

#include <cstdint>
#include <vector>

#include "output_file.h"
#include "planar_point.h"
#include "point_stream.h"
#include "progress.h"
#include "text_columns.h"

namespace orvidan::num {

enum class TableFormat {
  pointFile,  // orvidan's records: X, Y only (a name ending in .num)
  text,       // a header line of column names, then one line a point
  las,        // LAS (a source that starts as LAS does, a target named .las)
  gis,        // a GIS vector format of GDAL (by the name's extension)
};

// The format of the source `path`: GIS by its name (or a layer chosen), a point file by the
// extension .num, LAS by its first bytes, text otherwise ("-" included).
TableFormat sourceFormat(const char* path);

// The format of a source of info, export and plot without --rd, which take a
// point file of any name: GIS by its name, LAS by its first bytes, text by the
// extensions .txt, .csv, .tsv and .xyz, a point file otherwise ("-" included).
TableFormat pointsSourceFormat(const char* path);

// The format of the target `path`: .num, .las, a GIS name, or text
// otherwise ("-" included).
TableFormat targetFormat(const char* path);

// How a source is read: the columns of a text (--x, --y) and the layer of a
// GIS source (--layer, which also makes any source a GIS one); plain values
// pointing into the command line.
struct SourceChoice {
  ColumnChoice x;
  ColumnChoice y;
  const char* layer = nullptr;
};

// Reads every point of the source `path` with its attributes and its
// coordinate system into `table`; a system given as "EPSG:n" becomes WKT
// where the build has GDAL (expandStoredCrs of crs_sidecar.h), as import
// stores it.
bool readSourceTable(const char* path, const SourceChoice& choice, PointTable& table);

// Copies the X and Y of `table`, read from the source `path`, into `points`.
// False after reporting that there is no memory for them.
bool pointsOfTable(const PointTable& table, const char* path, PointList& points);

// One result of a command: a table written to `path` in the format its name
// stands for. A point file gets X and Y alone, a text every column (X, Y,
// then the attributes) under a header line, LAS and GIS what their writers
// keep. The bytes go to a temporary file that commit() puts in place (a GIS
// file is written whole by commit()), so a command with two results writes
// both before it commits either, and a failure leaves neither behind.
class TableTarget {
 public:
  // Opens the temporary file for `path`.
  bool open(const char* path);
  // Writes `table`, which must stay alive until commit(); `what` names the
  // step for the progress line. `restarts`, when given, makes the table the
  // centroids of a trace whose chains begin at those records: a GIS target
  // then gets a second layer of the chains as lines. It must stay alive
  // until commit() as well.
  bool write(const PointTable& table, Progress& progress, const char* what,
             const std::vector<std::int64_t>* restarts = nullptr);
  // Puts the result in place.
  bool commit();

 private:
  const char* path_ = nullptr;
  TableFormat format_ = TableFormat::text;
  OutputFile output_;
  const PointTable* table_ = nullptr;
  const std::vector<std::int64_t>* restarts_ = nullptr;
  bool written_ = false;
};

}  // namespace orvidan::num

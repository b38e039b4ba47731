// Whole tables of points in and out, as the commands that trace (trace, and
// info and plot with --rd) and export from any source use them: reading a
// source into a PointTable and writing a table to a target in the format the
// table of formats names. Each function reports its own failure on standard
// error and returns false.
#pragma once

#include <cstdint>
#include <vector>

#include "format.h"
#include "output_file.h"
#include "planar_point.h"
#include "point_stream.h"
#include "progress.h"

namespace orvidan::num {

// Reads every point of the source `path` (its format by sourceFormat)
// with its attributes and its coordinate system into `table`; a system given
// as "EPSG:n" becomes WKT where the build has GDAL (expandStoredCrs of
// stored_crs.h), as import stores it. --x and --y are refused for a source
// that is not text.
bool readSourceTable(const char* path, const ReadOptions& options, PointTable& table);

// Copies the X and Y of `table`, read from the source `path`, into `points`.
// False after reporting that there is no memory for them.
bool pointsOfTable(const PointTable& table, const char* path, PointList& points);

// One result of a command: a table written to `path` in the format its name
// stands for (targetFormat). A point file gets X and Y alone, a text
// every column (X, Y, then the attributes) under a header line, LAS and GIS
// what their writers keep. The bytes go to a temporary file that commit()
// puts in place (a GIS file is written whole by commit()), so a command with
// two results writes both before it commits either, and a failure leaves
// neither behind.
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
  // A LAS target's scale of X and Y (heights keep the default), chosen by
  // the caller before write().
  void setLasScale(double scale) { write_.lasScale = scale; }
  // Puts the result in place.
  bool commit();

 private:
  const Format* format_ = nullptr;
  TableWrite write_;
  OutputFile output_;
  bool written_ = false;
};

}  // namespace orvidan::num

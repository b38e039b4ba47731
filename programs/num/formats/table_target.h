// Whole tables of points in and out, as the commands that trace (trace, and
// info and plot with --rd) and export from any source use them: reading a
// source into a PointTable and writing a table to a target in the format the
// table of formats names. Each function reports its own failure on standard
// error and returns false.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "format.h"
#include "output_file.h"
#include "output_folder.h"
#include "planar_point.h"
#include "point_stream.h"
#include "progress.h"
#include "same_file.h"
#include "sidecar.h"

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

// The files a command's result `path` in `format` writes or removes beside
// itself (a point file's sidecar, a shapefile's companions), added to
// `files` as outputs, or those a source `path` may read beside itself, as
// inputs; and the name itself.
void addTargetFiles(const Format& format, const char* path, CommandFiles& files);
void addSourceFiles(const Format& format, const char* path, CommandFiles& files);

// One result of a command: a table written to `path` in the format its name
// stands for (targetFormat). A point file gets X and Y alone, with its
// coordinate system in its sidecar (SidecarTarget of sidecar.h); a text
// every column (X, Y, then the attributes) under a header line, LAS and GIS
// what their writers keep. The bytes go to a temporary file, or a GIS
// file's to an OutputFolder; prepare() finishes every file of the result
// and place() puts them in place, so that a command with several results
// prepares all before it places any (commitTargets), and a failure leaves
// every target as it was.
class TableTarget {
 public:
  // Opens the temporary file or folder for `path`.
  bool open(const char* path);
  // Writes `table`, which must stay alive until place(); `what` names the
  // step for the progress line. `restarts`, when given, makes the table the
  // centroids of a trace whose chains begin at those records: a GIS target
  // then gets a second layer of the chains as lines. It must stay alive
  // until place() as well. A GIS file is written by prepare().
  bool write(const PointTable& table, Progress& progress, const char* what,
             const std::vector<std::int64_t>* restarts = nullptr);
  // A LAS target's scale of X and Y (heights keep the default), chosen by
  // the caller before write().
  void setLasScale(double scale) { write_.lasScale = scale; }
  // Finishes every file of the result, nothing in place yet.
  bool prepare();
  // Puts the prepared result in place.
  bool place();

 private:
  const Format* format_ = nullptr;
  TableWrite write_;
  OutputFile output_;
  OutputFolder folder_;
  SidecarTarget sidecar_;
  bool written_ = false;
};

// Prepares every target of `targets` (null ones skipped), then places each,
// SIGINT, SIGTERM and SIGHUP waiting meanwhile. False after reporting; a
// failure in preparing leaves every target as it was.
bool commitTargets(std::initializer_list<TableTarget*> targets);

}  // namespace orvidan::num

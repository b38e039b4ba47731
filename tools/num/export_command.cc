/*
 * Loads a point file and writes it as text to the second file or standard output, opened only
 * after loading, so unreadable input leaves it untouched.
 */
#include "command_files.h"
#include "commands.h"
#include "points_text.h"

namespace orvidan::num {

int runExport(const CommandLine& line) {
  const char* numPath = line.files[0];
  const char* textPath = line.fileCount > 1 ? line.files[1] : "-";
  WholeInput raw;
  PointList points;
  if (!loadPointFile(numPath, true, raw, points)) return 1;
  OutputFile output;
  if (!openOutput(textPath, output)) return 1;
  return finishOutput(textPath, writePointsText(points, output), output) ? 0 : 1;
}

}  // namespace orvidan::num

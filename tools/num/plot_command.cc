/*
 * Draws one point file, or an input with its trace, as an SVG picture. The files are loaded and
 * their common frame computed before the output is opened, so a file that cannot be loaded leaves
 * the picture's target untouched.
 */
#include <cstring>

#include "command_files.h"
#include "commands.h"
#include "messages.h"
#include "plot_frame.h"
#include "svg_plot.h"

namespace orvidan::num {

int runPlot(const CommandLine& line) {
  // Standard input can be read only once, so it cannot supply both files.
  if (line.fileCount > 1 && std::strcmp(line.files[0], "-") == 0 &&
      std::strcmp(line.files[1], "-") == 0) {
    reportError("standardni vstup muze byt jen jeden ze souboru");
    return 1;
  }
  WholeInput inputRaw;
  PointList input;
  if (!loadPointFile(line.files[0], true, inputRaw, input)) return 1;
  WholeInput traceRaw;
  PointList trace;
  if (line.fileCount > 1 && !loadPointFile(line.files[1], true, traceRaw, trace)) return 1;
  const PlotFrame frame = framePlot(input, trace, !line.stretch);
  OutputFile output;
  if (!openOutput(line.picture, output)) return 1;
  return finishOutput(line.picture, writeSvgPlot(input, trace, frame, output), output) ? 0 : 1;
}

}  // namespace orvidan::num

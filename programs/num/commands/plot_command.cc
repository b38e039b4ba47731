/*
 * Draws a point field, with or without its trace, into an SVG or PNG picture. checkOptions refuses
 * option sets that don't go together, then runPlot checks the files and the picture's name and
 * takes one of two paths. Without --rd it loads one or two files as they are and draws them; with
 * --rd, plotTraced traces the single source in memory and draws the result. Both paths end in
 * writePicture, which takes the drawing as a callable, so that the same SVG writer can feed the
 * output file or a buffer for the PNG renderer.
 */
#include <strings.h>

#include <cstring>
#include <string>
#include <string_view>

#include "command_table.h"
#include "file_steps.h"
#include "format_table.h"
#include "messages.h"
#include "plot_frame.h"
#include "png_render.h"
#include "point_file_read.h"
#include "progress.h"
#include "same_file.h"
#include "svg_plot.h"
#include "table_target.h"
#include "trace_report.h"
#include "trace_table.h"

namespace orvidan::num {
namespace {

// A picture named *.png needs librsvg: without it the name is refused
// before anything is read. Any other name but .svg and standard output gets
// SVG with a warning.
bool checkPictureName(const char* picture) {
  // The PNG case returns here either way, so a missing library ends the command with its reason
  // and never falls back to SVG under a .png name.
  if (isPngName(picture)) {
    std::string why;
    if (pngAvailable(why)) return true;
    reportError("obrazek '%s' nelze zapsat jako PNG: knihovnu librsvg nelze nacist (%s); "
                "zvolte jmeno .svg",
                picture, why.c_str());
    return false;
  }
  const std::size_t length = std::strlen(picture);
  // The length is tested first because the pointer to the last four characters would otherwise
  // start before the name. Case doesn't matter: "POLE.SVG" passes without a warning.
  if (std::strcmp(picture, "-") == 0 ||
      (length >= 4 && ::strcasecmp(picture + length - 4, ".svg") == 0)) {
    return true;
  }
  reportWarning("obrazek '%s' se zapise ve formatu SVG, jeho jmeno ale nekonci .svg ani .png",
                picture);
  return true;
}

// The SVG of a picture in memory, for the PNG renderer.
class SvgBytes final : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    text.append(bytes);
    return true;
  }
  // Keeps the whole SVG, since renderPng takes the finished text and not a stream.
  std::string text;
};

// Writes the picture that `draw` makes into a ByteSink to the file
// `picture`: as it is, or rendered into PNG for a name *.png.
template <class Draw>
bool writePicture(const char* picture, const Draw& draw) {
  // The output is opened before anything is drawn, so a picture that can't be created costs no
  // drawing.
  OutputFile output;
  if (!openOutput(picture, output)) return false;
  // The drawing runs while the arguments are evaluated, so finishOutput starts with the SVG
  // already sent to the output and learns from the result whether it succeeded.
  if (!isPngName(picture)) return finishOutput(picture, draw(output), output);
  SvgBytes svg;
  if (!draw(svg)) {
    reportError("nedostatek pameti pro obrazek '%s'", picture);
    return false;
  }
  std::string why;
  // A failure with an empty reason isn't reported here. It goes on to finishOutput, which is told
  // through writeError() whether the writes themselves succeeded.
  if (!renderPng(svg.text, output, why) && !why.empty()) {
    reportError("obrazek '%s' nelze vykreslit do PNG: %s", picture, why.c_str());
    return false;
  }
  return finishOutput(picture, output.writeError() == 0, output);
}

// The points of a picture's file: a point file as its records stand, any
// other source as the trace reads it.
bool loadPlotted(const char* path, const ReadOptions& options, PointList& points) {
  const Format* format = sourceFormat(path, options);
  if (format == nullptr) return false;
  // A point file goes straight into the PointList; the other formats pass through a PointTable
  // first, whose points are then taken over by pointsOfTable.
  if (format->id == FormatId::pointFile) return loadPointFile(path, true, points);
  PointTable table;
  return readSourceTable(path, options, table) && pointsOfTable(table, path, points);
}

// plot SOURCE --rd R: the field of any source the trace reads, traced in
// memory and drawn as it was traced.
int plotTraced(const CommandLine& line) {
  const TraceRequest& settings = line.tracing;
  PointTable table;
  if (!readSourceTable(line.files[0], line.readOptions(), table)) return 1;
  PointList field;
  const auto points = static_cast<std::int64_t>(table.xs.size());
  // Space for all the points is reserved at once, so the loop below can fill the slots without
  // checking each one. The same pattern serves the centroids further down.
  if (!field.slots.allocate(points)) {
    reportError("nedostatek pameti pro obrazek");
    return 1;
  }
  for (std::int64_t i = 0; i < points; ++i) {
    field.slots[field.count++] = PlanarPoint{table.xs[static_cast<std::size_t>(i)],
                                             table.ys[static_cast<std::size_t>(i)]};
  }
  Progress& progress = commandProgress();
  TracedTable traced;
  TraceKeeping keep;
  // The drawing needs labels and restarts, so both are asked for before the trace. Attributes
  // aren't, because a picture doesn't show them.
  keep.labels = true;
  keep.restarts = true;
  if (!traceTable(table, settings, keep, progress, traced)) return 1;
  // Drops the source table as soon as the trace is done; the coordinates the picture needs were
  // copied to field above, so this can't move before that copy.
  table = PointTable();
  PointList centroids;
  const std::int64_t records = traced.summary.records;
  if (!centroids.slots.allocate(records)) {
    reportError("nedostatek pameti pro obrazek");
    return 1;
  }
  for (std::int64_t r = 0; r < records; ++r) {
    centroids.slots[centroids.count++] = PlanarPoint{traced.centroids.xs[static_cast<std::size_t>(r)],
                                                     traced.centroids.ys[static_cast<std::size_t>(r)]};
  }
  PlotFrame frame;
  if (line.hasWindow) {
    // The window is framed as if its two opposite corners were the whole field: --window 0,0,10,5
    // gives the points (0,0) and (10,5). The points to draw aren't filtered here; only the frame
    // changes.
    const PointList corners = [&] {
      PointList two;
      if (two.slots.allocate(2)) {
        two.slots[0] = PlanarPoint{line.window[0], line.window[1]};
        two.slots[1] = PlanarPoint{line.window[2], line.window[3]};
        two.count = 2;
      }
      return two;
    }();
    frame = framePlot(corners, PointList(), !line.stretch);
  } else {
    frame = framePlot(field, centroids, !line.stretch);
  }
  // The legend's height is added after framing, so it extends the picture and takes no room from
  // the scale chosen for the points.
  frame.pictureHeight += kLegendHeight;
  TracedPicture picture;
  // The picture points to field and centroids and doesn't own them, so both must outlive
  // writePicture.
  picture.field = &field;
  picture.labels = traced.summary.labels;
  picture.centroids = &centroids;
  picture.restarts = traced.summary.restarts;
  picture.rd = settings.rd;
  picture.cyd = settings.cyd;
  picture.defaultCyd = !settings.hasCoefficient;
  picture.wholeField = settings.wholeField;
  picture.untraced = traced.summary.untraced;
  if (!writePicture(line.picture,
                    [&](ByteSink& sink) { return writeTracedSvgPlot(picture, frame, sink); })) {
    return 1;
  }
  // The summary comes only after the picture has been written, so a failed picture isn't followed
  // by the figures of a success.
  reportTraceSummary(traced, settings);
  return 0;
}

// Returns the exit status. The sources and the picture are checked together before the output is
// opened, because opening comes too late to protect a source named as the picture.
int runPlot(const CommandLine& line) {
  CommandFiles files;
  for (int f = 0; f < line.fileCount; ++f) {
    const char* path = line.files[f];
    const Format* format = sourceFormat(path, line.readOptions());
    if (format == nullptr) return 1;
    addSourceFiles(*format, path, files);
  }
  files.output(line.picture);
  if (!files.check()) return 1;
  if (!checkPictureName(line.picture)) return 1;
  if (line.tracing.hasRadius) {
    if (line.fileCount > 1) {
      reportError("prikaz plot kresli bud pole se STOPOU, nebo pole trasovane volbou --rd");
      return 1;
    }
    return plotTraced(line);
  }
  // Standard input can be read only once, so "-" may stand for the field or for the trace but not
  // for both.
  if (line.fileCount > 1 && std::strcmp(line.files[0], "-") == 0 &&
      std::strcmp(line.files[1], "-") == 0) {
    reportError("standardni vstup muze byt jen jeden ze souboru");
    return 1;
  }
  PointList input;
  if (!loadPlotted(line.files[0], line.readOptions(), input)) return 1;
  // Stays empty when only one file is given; framing and drawing then get an empty trace and need
  // no separate path.
  PointList trace;
  if (line.fileCount > 1 && !loadPlotted(line.files[1], line.readOptions(), trace)) {
    return 1;
  }
  const PlotFrame frame = framePlot(input, trace, !line.stretch);
  return writePicture(line.picture,
                      [&](ByteSink& sink) { return writeSvgPlot(input, trace, frame, sink); })
             ? 0
             : 1;
}

// plot needs its picture, and takes the options of a trace only with --rd.
bool checkOptions(const CommandLine& line) {
  if (line.picture == nullptr) {
    reportError("prikaz plot potrebuje vystupni obrazek: -o SOUBOR.svg");
    return usageError();
  }
  const TraceRequest& tracing = line.tracing;
  const char* alone = nullptr;
  // Names one option even when several are misplaced: with --window and --cyd but no --rd, the
  // message speaks of --window.
  if (!tracing.hasRadius && line.hasWindow) {
    alone = "--window";
  } else if (!tracing.hasRadius && tracing.hasCoefficient) {
    alone = "--cyd";
  } else if (!tracing.hasRadius && tracing.wholeField) {
    alone = "--whole-field";
  }
  if (alone == nullptr) return true;
  reportError("volba %s patri k prikazu plot jen spolu s --rd", alone);
  return usageError();
}

// --untraced is absent because plot writes no such file; the untraced count reaches the picture
// through the trace summary instead.
constexpr OptionId kOptions[] = {OptionId::format, OptionId::layer,      OptionId::output,
                                 OptionId::stretch, OptionId::rd,        OptionId::cyd,
                                 OptionId::wholeField, OptionId::window};

}  // namespace

// The extern is needed because a const object at namespace scope would otherwise be local to its
// source file. runPlot reads files[0] without a test, so leastFiles mustn't fall below one.
extern const CommandSpec kPlotCommand{
    .word = "plot",
    .leastFiles = 1,
    .mostFiles = 2,
    .options = kOptions,
    .help = "  plot VSTUP [STOPA] -o OBRAZEK.svg|.png\n"
            "                         nakresli vstupni pole sedymi body a trasovane pole\n"
            "                         cervenymi body spojenymi v poradi zapisu\n"
            "  plot ZDROJ --rd R -o OBRAZEK.svg|.png\n"
            "                         nakresli, co trasovani udelalo (retezce, netrasovane)\n",
    .check = checkOptions,
    .run = runPlot,
};

}  // namespace orvidan::num

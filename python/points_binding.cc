// orvidan.Points, orvidan.read(), orvidan.write(), orvidan.trace_points(),
// orvidan.neighbour_distances() and orvidan.gather_radii(): the companion's
// readers, writers, trace of a table and radii, for Python.
//
// A Points owns one table of the companion (point_stream.h): X, Y and each
// number attribute a float64 column, the heights under "z" first, each text
// attribute a column of texts, and the coordinate system as WKT. Its float64
// arrays are views of the table's columns that keep the Points alive; the
// table itself never changes size. A text attribute comes out as a new
// object array of str (None for no text), its bytes read as UTF-8 with
// surrogate escapes, so that bytes that are no UTF-8 go back as they came.
//
// The companion reports on standard error and is single-threaded: each call
// here runs its part with the GIL released, under one lock for the process,
// and the lines it reports go to a sink of the calling thread. Its errors
// become orvidan.FileError, its warnings and notes Python warnings.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "format.h"
#include "format_table.h"
#include "gis_format.h"
#include "las_scale.h"
#include "messages.h"
#include "module_parts.h"
#include "nearest_neighbour.h"
#include "point_stream.h"
#include "progress.h"
#include "table_target.h"
#include "trace_table.h"

namespace py = pybind11;
namespace num = orvidan::num;

namespace {

struct Points {
  num::PointTable table;
};

// What trace_points() returns.
struct TracedPoints {
  py::object centroids;
  py::object untraced;
  py::object result;
};

// The exception of a file that cannot be read or written, set up by
// addPointFunctions.
PyObject* gFileError = nullptr;

std::mutex& companionLock() {
  static std::mutex lock;
  return lock;
}

// Keeps the lines the companion reports on this thread while it lives.
class LineCapture {
 public:
  explicit LineCapture(std::vector<std::string>& lines) : lines_(lines) {
    num::setMessageSink(&take, this);
  }
  LineCapture(const LineCapture&) = delete;
  LineCapture& operator=(const LineCapture&) = delete;
  ~LineCapture() { num::setMessageSink(nullptr, nullptr); }

 private:
  static void take(void* context, const char* line) {
    try {
      static_cast<LineCapture*>(context)->lines_.emplace_back(line);
    } catch (const std::bad_alloc&) {
      // A line lost to a lack of memory leaves the call's failure to say so.
    }
  }
  std::vector<std::string>& lines_;
};

// Runs `work` (which returns false after reporting) in the companion, the GIL
// released, and turns what it reported into warnings and, on failure, a
// FileError that begins with `who`.
template <class Work>
void inCompanion(const char* who, Work&& work) {
  std::vector<std::string> lines;
  bool done = false;
  {
    const py::gil_scoped_release unlocked;
    const std::lock_guard<std::mutex> locked(companionLock());
    const LineCapture capture(lines);
    done = work();
  }
  constexpr std::string_view kError = "Chyba: ";
  constexpr std::string_view kWarning = "Varovani: ";
  std::string errors;
  for (const std::string& line : lines) {
    const std::string_view text = line;
    if (text.substr(0, kError.size()) == kError) {
      errors += (errors.empty() ? "" : "; ") + line.substr(kError.size());
    } else {
      const std::string shown =
          text.substr(0, kWarning.size()) == kWarning ? line.substr(kWarning.size()) : line;
      if (PyErr_WarnEx(PyExc_UserWarning, (std::string(who) + ": " + shown).c_str(), 2) != 0) {
        throw py::error_already_set();
      }
    }
  }
  if (done) return;
  if (errors.empty()) errors = "the call failed without a reason";
  PyErr_SetString(gFileError, (std::string(who) + ": " + errors).c_str());
  throw py::error_already_set();
}

// A file name from a str or an os.PathLike; standard input and output are no
// files here.
std::string fileName(const py::object& path, const char* who) {
  const std::string name = py::module_::import("os").attr("fspath")(path).cast<std::string>();
  if (name.empty() || name == "-") {
    throw py::value_error(std::string(who) + ": a file name is required, got " +
                          py::repr(path).cast<std::string>());
  }
  return name;
}

// `value` as a 1-D float64 array of `count` elements (count < 0: any), cast
// by numpy's 'safe' rule; errors begin with `who`.
py::array_t<double> columnOf(const py::handle& value, const char* who, const std::string& what,
                             py::ssize_t count) {
  const py::object numpy = py::module_::import("numpy");
  const py::array array = numpy.attr("asarray")(value);
  if (!numpy.attr("can_cast")(array.dtype(), py::dtype::of<double>(), "safe").cast<bool>()) {
    throw py::type_error(std::string(who) + ": " + what +
                         " must hold real numbers that numpy casts to float64 safely, not " +
                         py::str(array.dtype()).cast<std::string>());
  }
  if (array.ndim() != 1 || (count >= 0 && array.shape(0) != count)) {
    throw py::value_error(std::string(who) + ": " + what + " must be one-dimensional" +
                          (count >= 0 ? " with " + std::to_string(count) + " elements" : ""));
  }
  return numpy.attr("ascontiguousarray")(array, py::dtype::of<double>())
      .cast<py::array_t<double>>();
}

std::vector<double> copyOf(const py::array_t<double>& column) {
  return {column.data(), column.data() + column.size()};
}

// True when every value of `column` that is present (not NaN) is a whole
// number that a double holds exactly.
bool allWhole(const std::vector<double>& column) {
  constexpr double kWhole = 9007199254740992.0;  // 2^53
  for (const double value : column) {
    if (std::isnan(value)) continue;
    if (!(std::fabs(value) <= kWhole) || std::trunc(value) != value) return false;
  }
  return true;
}

// True when the array-like `column` holds texts: numpy makes it an array of
// str, or of objects (str and None).
bool textColumn(const py::handle& column) {
  const py::array array = py::module_::import("numpy").attr("asarray")(column);
  const char kind = array.dtype().kind();
  return kind == 'U' || kind == 'O';
}

// The texts of the array-like `column` of str and None, as UTF-8 with
// surrogate escapes; errors begin with `who`.
num::TextColumn textsOf(const py::handle& column, const char* who, const std::string& what,
                        py::ssize_t count) {
  const py::array array = py::module_::import("numpy").attr("asarray")(column, "object");
  if (array.ndim() != 1 || array.shape(0) != count) {
    throw py::value_error(std::string(who) + ": " + what + " must be one-dimensional with " +
                          std::to_string(count) + " elements");
  }
  num::TextColumn texts;
  texts.reserve(static_cast<std::size_t>(count));
  for (const py::handle value : array) {
    if (value.is_none()) {
      texts.pushCode(num::TextColumn::kNoText);
      continue;
    }
    if (!PyUnicode_Check(value.ptr())) {
      throw py::type_error(std::string(who) + ": " + what + " must hold str or None, not " +
                           py::str(py::type::of(value).attr("__name__")).cast<std::string>());
    }
    const py::object bytes = py::reinterpret_steal<py::object>(
        PyUnicode_AsEncodedString(value.ptr(), "utf-8", "surrogateescape"));
    if (!bytes) throw py::error_already_set();
    texts.push(std::string_view(PyBytes_AS_STRING(bytes.ptr()),
                                static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr()))));
  }
  return texts;
}

// The texts of `column` as an object array of str and None, each distinct
// text one str.
py::array textArrayOf(const num::TextColumn& column) {
  // numpy fills a new object array with None.
  py::array array = py::module_::import("numpy").attr("empty")(column.size(), "object");
  auto** out = static_cast<PyObject**>(array.mutable_data());
  std::vector<py::object> words(column.words());
  for (std::size_t i = 0; i < column.size(); ++i) {
    const std::uint32_t code = column.code(i);
    if (code == num::TextColumn::kNoText) continue;
    if (!words[code]) {
      const std::string_view text = column.word(code);
      words[code] = py::reinterpret_steal<py::object>(PyUnicode_DecodeUTF8(
          text.data(), static_cast<py::ssize_t>(text.size()), "surrogateescape"));
      if (!words[code]) throw py::error_already_set();
    }
    PyObject* previous = out[i];
    out[i] = words[code].inc_ref().ptr();
    Py_XDECREF(previous);
  }
  return array;
}

// True when the array-like `column` holds integers or booleans, as numpy
// tells its type.
bool integralColumn(const py::handle& column) {
  if (!py::hasattr(column, "dtype")) return false;
  const std::string kind = py::str(column.attr("dtype").attr("kind")).cast<std::string>();
  return kind == "i" || kind == "u" || kind == "b";
}

Points makePoints(const py::object& x, const py::object& y, const py::object& z,
                  const py::object& attributes, const py::object& crs,
                  const py::object& codes) {
  constexpr const char* kWho = "orvidan.Points";
  const py::array_t<double> xs = columnOf(x, kWho, "x", -1);
  const py::ssize_t count = xs.size();
  Points points;
  num::PointTable& table = points.table;
  table.xs = copyOf(xs);
  table.ys = copyOf(columnOf(y, kWho, "y", count));
  if (!z.is_none()) {
    table.addAttribute("z", num::AttributeKind::measure);
    table.values.back() = copyOf(columnOf(z, kWho, "z", count));
  }
  std::vector<std::string> codeNames;
  if (!codes.is_none()) {
    for (const py::handle name : codes) codeNames.push_back(py::str(name).cast<std::string>());
  }
  if (!attributes.is_none()) {
    for (const auto& [key, column] : attributes.cast<py::dict>()) {
      const std::string name = py::str(key).cast<std::string>();
      if (name.empty() || name == "z") {
        throw py::value_error(
            "orvidan.Points: an attribute needs a name other than 'z' (heights "
            "are given as z), got " +
            py::repr(key).cast<std::string>());
      }
      const std::string what = "attribute '" + name + "'";
      if (textColumn(column)) {
        table.addAttribute(name, num::AttributeKind::text);
        table.texts.back() = textsOf(column, kWho, what, count);
        continue;
      }
      const bool code = codes.is_none()
                            ? integralColumn(column)
                            : std::find(codeNames.begin(), codeNames.end(), name) != codeNames.end();
      table.addAttribute(name, code ? num::AttributeKind::code : num::AttributeKind::measure);
      table.values.back() = copyOf(columnOf(column, kWho, what, count));
    }
  }
  for (const std::string& name : codeNames) {
    if (std::find(table.info.attributes.begin(), table.info.attributes.end(), name) ==
            table.info.attributes.end() ||
        name == "z") {
      throw py::value_error("orvidan.Points: codes names '" + name +
                            "', which is not an attribute");
    }
  }
  if (!crs.is_none()) table.info.crsWkt = crs.cast<std::string>();
  table.info.count = count;
  return points;
}

// A view of `column` that keeps `owner` alive.
py::array viewOf(std::vector<double>& column, const py::object& owner) {
  if (column.empty()) return py::array_t<double>(0);
  return py::array_t<double>({static_cast<py::ssize_t>(column.size())}, {sizeof(double)},
                             column.data(), owner);
}

// The number attribute column `name` of the table, or null.
std::vector<double>* attributeColumn(num::PointTable& table, const std::string& name) {
  for (std::size_t a = 0; a < table.info.attributes.size(); ++a) {
    if (table.info.attributes[a] == name && !table.isText(a)) return &table.values[a];
  }
  return nullptr;
}

py::dict attributesOf(const py::object& self) {
  num::PointTable& table = self.cast<Points&>().table;
  py::dict attributes;
  for (std::size_t a = 0; a < table.info.attributes.size(); ++a) {
    const std::string& name = table.info.attributes[a];
    if (name == "z") continue;
    attributes[py::str(name)] =
        table.isText(a) ? textArrayOf(table.texts[a]) : viewOf(table.values[a], self);
  }
  return attributes;
}

// The names of the attributes carried as codes: a centroid takes the value
// most of its points share, not their mean.
py::tuple codesOf(const Points& points) {
  const num::PointTable& table = points.table;
  py::list names;
  for (std::size_t a = 0; a < table.info.attributes.size(); ++a) {
    const num::AttributeKind kind = num::kindOf(table.info, a);
    if (kind == num::AttributeKind::code ||
        (kind == num::AttributeKind::untyped && allWhole(table.values[a]))) {
      names.append(py::str(table.info.attributes[a]));
    }
  }
  return py::tuple(names);
}

py::object heightsOf(const py::object& self) {
  std::vector<double>* z = attributeColumn(self.cast<Points&>().table, "z");
  return z == nullptr ? py::none() : py::object(viewOf(*z, self));
}

py::object crsOf(const Points& points) {
  const std::string& wkt = points.table.info.crsWkt;
  return wkt.empty() ? py::none() : py::object(py::str(wkt));
}

Points readPoints(const py::object& path, const std::optional<std::string>& layer) {
  const std::string name = fileName(path, "orvidan.read");
  num::ReadOptions options;
  if (layer) options.layer = layer->c_str();
  Points points;
  inCompanion("orvidan.read",
              [&] { return num::readSourceTable(name.c_str(), options, points.table); });
  return points;
}

// The records at which chains begin, checked against `records`.
std::vector<std::int64_t> restartsOf(const py::object& value, std::int64_t records) {
  const py::array_t<std::int64_t> array = py::module_::import("numpy")
                                              .attr("asarray")(value, "int64")
                                              .cast<py::array_t<std::int64_t>>();
  std::vector<std::int64_t> restarts(array.data(), array.data() + array.size());
  bool good = array.ndim() == 1 && (records == 0 || (!restarts.empty() && restarts[0] == 0));
  for (std::size_t c = 0; good && c < restarts.size(); ++c) {
    good = restarts[c] < records && (c == 0 || restarts[c - 1] < restarts[c]);
  }
  if (!good) {
    throw py::value_error("orvidan.write: restarts must rise from 0 through records below " +
                          std::to_string(records));
  }
  return restarts;
}

void writePoints(const Points& points, const py::object& path, const py::object& restarts) {
  const std::string name = fileName(path, "orvidan.write");
  std::vector<std::int64_t> starts;
  const bool chains = !restarts.is_none();
  if (chains) starts = restartsOf(restarts, static_cast<std::int64_t>(points.table.xs.size()));
  inCompanion("orvidan.write", [&] {
    num::Progress quiet(false);
    num::TableTarget target;
    // A LAS file gets the scale that export and trace choose for its system
    // and spacing.
    if (num::targetFormat(name.c_str()).id == num::FormatId::las) {
      double scale = 0;
      if (!num::chooseLasScale(points.table, scale)) throw std::bad_alloc();
      target.setLasScale(scale);
    }
    return target.open(name.c_str()) &&
           target.write(points.table, quiet, "zapis", chains ? &starts : nullptr) &&
           num::commitTargets({&target});
  });
}

TracedPoints tracePoints(Points& points, double rd, double cyd, bool wholeField, int threads) {
  // The thread's block for exceptions, had before the trace takes any
  // memory, as orvidan.trace has it (orvidan_module.cc).
  (void)std::current_exception();
  checkTraceSettings(rd, cyd);
  if (threads < 0) {
    throw py::value_error("orvidan.trace_points: threads must be 0 or more, got " +
                          std::to_string(threads));
  }
  num::TraceRequest request;
  request.hasRadius = true;
  request.rd = rd;
  request.cyd = cyd;
  request.hasCoefficient = true;
  request.wholeField = wholeField;
  request.threads = threads;
  num::TraceKeeping keep;
  keep.attributes = true;
  keep.labels = true;
  keep.restarts = true;
  num::TracedTable traced;
  Points untraced;
  inCompanion("orvidan.trace_points", [&] {
    num::Progress quiet(false);
    if (!num::traceTable(points.table, request, keep, quiet, traced)) return false;
    untraced.table = num::untracedPoints(points.table, traced.summary.labels);
    return true;
  });
  std::vector<double> rows;
  rows.reserve(2 * traced.centroids.xs.size());
  for (std::size_t r = 0; r < traced.centroids.xs.size(); ++r) {
    rows.push_back(traced.centroids.xs[r]);
    rows.push_back(traced.centroids.ys[r]);
  }
  TracedPoints result;
  result.result = traceResultOf(traced.summary, std::move(rows), true, true, traced.stoppedAt);
  result.centroids = py::cast(Points{std::move(traced.centroids)});
  result.untraced = py::cast(std::move(untraced));
  return result;
}

// The points of x and y for the measures of nearest_neighbour.h.
num::PointList pointListOf(const py::object& x, const py::object& y, const char* who) {
  const py::array_t<double> xs = columnOf(x, who, "x", -1);
  const py::array_t<double> ys = columnOf(y, who, "y", xs.size());
  num::PointList points;
  if (!points.slots.allocate(xs.size())) throw std::bad_alloc();
  for (py::ssize_t i = 0; i < xs.size(); ++i) points.slots[i] = {xs.data()[i], ys.data()[i]};
  points.count = xs.size();
  return points;
}

py::object neighbourDistances(const py::object& x, const py::object& y) {
  num::PointList points = pointListOf(x, y, "orvidan.neighbour_distances");
  num::NeighbourDistances distances;
  bool measured = false;
  {
    const py::gil_scoped_release unlocked;
    measured = num::measureNeighbourDistances(points, distances);
  }
  if (!measured) throw std::bad_alloc();
  if (!distances.present) return py::none();
  py::dict figures;
  figures["points"] = distances.points;
  figures["smallest"] = distances.smallest;
  figures["median"] = distances.median;
  figures["percentile90"] = distances.percentile90;
  return figures;
}

py::object gatherRadii(const py::object& x, const py::object& y, double cyd) {
  checkTraceSettings(0.0, cyd);
  const num::PointList points = pointListOf(x, y, "orvidan.gather_radii");
  num::GatherRadii radii;
  bool measured = false;
  {
    const py::gil_scoped_release unlocked;
    measured = num::measureGatherRadii(points, cyd, radii);
  }
  if (!measured) throw std::bad_alloc();
  if (!radii.present) return py::none();
  py::dict figures;
  for (std::size_t k = 0; k < std::size(num::kGatherSizes); ++k) {
    figures[py::int_(num::kGatherSizes[k])] = radii.rd[k];
  }
  return figures;
}

std::string describePoints(const Points& points) {
  std::string names;
  for (const std::string& name : points.table.info.attributes) {
    names += (names.empty() ? "" : ", ") + name;
  }
  return "Points(" + std::to_string(points.table.xs.size()) + " points, attributes [" + names +
         "], crs " + (points.table.info.crsWkt.empty() ? "None" : "WKT") + ")";
}

py::tuple pointsState(const py::object& self) {
  return py::make_tuple(viewOf(self.cast<Points&>().table.xs, self),
                        viewOf(self.cast<Points&>().table.ys, self), heightsOf(self),
                        attributesOf(self), crsOf(self.cast<Points&>()),
                        codesOf(self.cast<Points&>()));
}

Points pointsOfState(const py::tuple& state) {
  if (state.size() != 6) throw std::runtime_error("orvidan.Points: not pickled points");
  return makePoints(state[0], state[1], state[2], state[3], state[4], state[5]);
}

}  // namespace

void addPointFunctions(py::module_& m) {
  static py::exception<std::runtime_error> fileError(m, "FileError", PyExc_OSError);
  gFileError = fileError.ptr();
  m.attr("FileError").attr("__doc__") =
      "A file that orvidan.read() or orvidan.write() could not read or write, with the "
      "companion orvidan-num's reason (in Czech, as it reports it).";

  py::class_<Points>(m, "Points",
                     "Points of a field with their attributes and coordinate system, as the "
                     "companion orvidan-num reads and writes them.")
      .def(py::init(&makePoints), py::arg("x"), py::arg("y"), py::arg("z") = py::none(),
           py::arg("attributes") = py::none(), py::arg("crs") = py::none(),
           py::arg("codes") = py::none(),
           "Copies x, y, the heights z and the attributes (a dict of name to 1-D array, all "
           "of one length) as float64, with the coordinate system crs as WKT or 'EPSG:n'; "
           "an attribute that numpy makes an array of str or of objects is a text "
           "attribute, each value a str or None (no text), carried by a centroid as the "
           "text most of its points share, ties to the smallest in UTF-8 byte order. "
           "codes names the number attributes that are codes or flags (a centroid carries "
           "the value most of its points share, ties to the smallest), the others being "
           "measures (a centroid carries their mean); without it the attributes given as "
           "integer or boolean arrays are the codes.")
      .def_property_readonly("codes", &codesOf,
                             "the names of the number attributes carried as codes, not means")
      .def_property_readonly(
          "x", [](const py::object& self) { return viewOf(self.cast<Points&>().table.xs, self); },
          "float64 array: X of every point")
      .def_property_readonly(
          "y", [](const py::object& self) { return viewOf(self.cast<Points&>().table.ys, self); },
          "float64 array: Y of every point")
      .def_property_readonly("z", &heightsOf, "float64 array of the heights, or None")
      .def_property_readonly("attributes", &attributesOf,
                             "dict of every other attribute's name to its float64 array (NaN "
                             "where a point has no value), or for a text attribute to a new "
                             "object array of str (None where a point has no text), in the "
                             "source's order")
      .def_property_readonly("crs", &crsOf, "the coordinate system as WKT, or None")
      .def("__len__", [](const Points& p) { return p.table.xs.size(); })
      .def("__repr__", &describePoints)
      .def(py::pickle(&pointsState, &pointsOfState));

  py::class_<TracedPoints>(m, "TracedPoints", "What orvidan.trace_points() returns.")
      .def_readonly("centroids", &TracedPoints::centroids,
                    "Points: the centroids in record order with 'count', 'chain' and the "
                    "source's attributes carried as orvidan-num trace carries them")
      .def_readonly("untraced", &TracedPoints::untraced,
                    "Points: the points no centroid absorbed, with their attributes")
      .def_readonly("result", &TracedPoints::result,
                    "TraceResult of the sweep, with labels and restarts");

  m.def("read", &readPoints, py::arg("path"), py::arg("layer") = py::none(),
        R"(Reads the point source path as orvidan-num trace reads it: a point file (.num,
with its coordinate system from NAME.num.prj), text with X and Y columns, LAS, or a
GIS layer (layer: its name, where the file has several). Returns a Points.
Raises FileError when the file cannot be read as points.)");
  m.def("write", &writePoints, py::arg("points"), py::arg("path"), py::kw_only(),
        py::arg("restarts") = py::none(),
        R"(Writes points to path in the format its name stands for, as orvidan-num trace
writes its target: .num (X and Y, the system in NAME.num.prj), .las, a GIS file
(.gpkg, .shp, .geojson, .fgb) or text (.csv with commas, else blanks). restarts, the
records where the chains of a trace begin, adds a layer of the chains to a GeoPackage.
Nothing is left behind on failure, which raises FileError.)");
  m.def("trace_points", &tracePoints, py::arg("points"), py::arg("rd"), py::arg("cyd") = 0.2,
        py::kw_only(), py::arg("whole_field") = false, py::arg("threads") = 0,
        R"(Traces points as orvidan-num trace does: the centroids are orvidan.trace()'s,
each with 'count' (the points it absorbed), 'chain' and the source's attributes
carried over its points. Returns a TracedPoints.)");
  m.def("neighbour_distances", &neighbourDistances, py::arg("x"), py::arg("y"),
        R"(The distance from each point to its nearest neighbour, as orvidan-num info gives
it: a dict of 'points' (measured), 'smallest', 'median' and 'percentile90', or None
for fewer than two points with finite coordinates.)");
  m.def("gather_radii", &gatherRadii, py::arg("x"), py::arg("y"), py::arg("cyd") = 0.2,
        R"(The rd whose tracing ellipse at cyd holds about 5, 10 and 20 points, as
orvidan-num info gives them: a dict {5: rd, 10: rd, 20: rd}, or None for fewer
than 20 points.)");
  m.def(
      "_set_gis_library", [](const std::string& path) { num::setGisLibraryPath(path.c_str()); },
      "Where the package finds the companion's GIS library (set by orvidan/__init__.py).");
}

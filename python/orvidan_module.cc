// The extension of the Python package orvidan (orvidan._orvidan, which the
// package's __init__.py re-exports): orvidan.trace() over numpy arrays. The
// files, points and radii of the companion are in points_binding.cc.
//
//   orvidan.trace(x, y, rd, cyd=0.2, labels=False, restarts=False)
//   orvidan.trace(xy, rd=..., cyd=0.2, labels=False, restarts=False)
//
// Input. Two 1-D arrays x and y of equal length, or one (n, 2) array of X, Y
// rows with y omitted (None); rd is then passed by name or as the third
// argument. Two aligned, C-contiguous, native float64 arrays are traced where
// they lie, through the span path of orvidan::trace: nothing is copied and the
// call adds the tracer's own memory only. Anything else that numpy casts to
// float64 under its 'safe' rule (an (n, 2) array, a strided view, float32,
// integers, a list; an integer beyond 2^53 rounds to the nearest float64, as
// numpy rounds it) is first copied into an orvidan::PointField, 16 bytes a
// point, which the trace takes by move and reuses for its index: the copy
// costs its time, and the call peaks at the move path's 40 bytes a point
// beside the caller's array (the copy included), where a copy traced by span
// would take 46. Other element types raise
// TypeError; wrong shapes, different lengths, bad rd or cyd and negative
// threads raise ValueError (the settings before any copy); memory that cannot
// be had raises MemoryError.
//
// Threads. The GIL is released while the field is traced, so other Python
// threads run meanwhile; they must not change the arrays being traced until
// the call returns (their memory stays alive: the call holds references).
//
// Memory in place. The call holds the caller's arrays, the interpreter's own
// and the index: 24 bytes a point of places, a byte of flags and the rows,
// about 26.6 bytes a point at 10^7 uniform points, and 8 more with labels.
// The centroids, which a trace of ten points a gather makes one of for every
// three or four points, are kept meanwhile in a temporary file that no folder
// names (orvidan::CentroidFile), and read into the result's array once the
// index is gone; without a temporary folder they are kept in memory, 16 bytes
// a centroid more. A field whose index does not fit in the memory the process
// may use is traced with its index on disk (orvidan::IndexPlace).
//
// Output. A TraceResult: the centroids as an (m, 2) float64 array, bit for bit
// the records the orvidan program writes for the same field and settings, the
// labels and restarts as int64 arrays when asked, and the sweep's summary.
// Output. A TraceResult: the centroids as an (m, 2) float64 array, bit for bit
// the records the orvidan program writes for the same field and settings, the
// labels and restarts as int64 arrays when asked, and the sweep's summary.
// The labels and restarts arrays own the std::vector the trace filled,
// through a capsule, and are not copied.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "module_parts.h"
#include "orvidan/centroid_file.h"
#include "orvidan/point_field.h"
#include "orvidan/status.h"
#include "orvidan/trace.h"

namespace py = pybind11;

namespace {

// What trace() hands back to Python.
struct TraceResult {
  py::array centroids;
  py::object labels = py::none();
  py::object restarts = py::none();
  std::int64_t points = 0;
  std::int64_t records = 0;
  std::int64_t untraced = 0;
  std::int64_t islets = 0;
  std::int64_t chains = 0;
  py::object minX = py::none();
  py::object maxX = py::none();
  std::string end;
  py::object nonFinite = py::none();
  py::object interval = py::none();
};

// The first point with a NaN or infinite coordinate (-1 for none) and the
// greatest finite X of a field.
struct FieldEdges {
  std::int64_t firstNonFinite = -1;
  double greatestFiniteX = -INFINITY;
};

FieldEdges edgesOf(std::span<const double> xs, std::span<const double> ys) {
  FieldEdges edges;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
      if (edges.firstNonFinite < 0) edges.firstNonFinite = static_cast<std::int64_t>(i);
    } else if (xs[i] > edges.greatestFiniteX) {
      edges.greatestFiniteX = xs[i];
    }
  }
  return edges;
}

// Collects the centroids as X, Y rows of one block. A lack of memory stops
// the sweep instead of throwing through the library.
class CentroidRows final : public orvidan::CentroidSink {
 public:
  bool centroid(const orvidan::Centroid& c) override {
    try {
      rows.push_back(c.x);
      rows.push_back(c.y);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
      return false;
    }
    return true;
  }
  std::vector<double> rows;
  bool outOfMemory = false;
};

// A numpy array of `shape` over the vector's elements, owning the vector.
template <class T>
py::array arrayOwning(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
  auto owner = std::make_unique<std::vector<T>>(std::move(values));
  T* data = owner->data();
  py::capsule base(owner.get(), [](void* p) { delete static_cast<std::vector<T>*>(p); });
  owner.release();
  return py::array_t<T>(std::move(shape), data, base);
}

const char* endName(orvidan::SweepEnd end) {
  switch (end) {
    case orvidan::SweepEnd::notRun: return "not_run";
    case orvidan::SweepEnd::passedRightmost: return "passed_rightmost";
    case orvidan::SweepEnd::noActivePoint: return "no_active_point";
    case orvidan::SweepEnd::ungatherable: return "ungatherable";
    case orvidan::SweepEnd::stopped: return "stopped";
  }
  return "unknown";
}

std::string shapeText(const py::array& a) {
  std::string text = "(";
  for (py::ssize_t i = 0; i < a.ndim(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(a.shape(i));
  }
  return text + (a.ndim() == 1 ? ",)" : ")");
}

// The argument as a numpy array whose elements numpy casts to float64 safely.
py::array realArray(const py::object& numpy, const py::handle& value, const char* name) {
  py::array array = numpy.attr("asarray")(value);
  const py::dtype float64 = py::dtype::of<double>();
  if (!numpy.attr("can_cast")(array.dtype(), float64, "safe").cast<bool>()) {
    throw py::type_error(std::string("orvidan.trace: ") + name +
                         " must hold real numbers that numpy casts to float64 safely (floating, "
                         "integer or bool), not " +
                         py::str(array.dtype()).cast<std::string>());
  }
  return array;
}

// True when the span path can read the array where it lies.
bool readableInPlace(const py::array& a) {
  return py::isinstance<py::array_t<double>>(a) && (a.flags() & py::array::c_style) != 0 &&
         reinterpret_cast<std::uintptr_t>(a.data()) % alignof(double) == 0;
}

// Copies `source` (1-D, n elements, any safe dtype and strides) into `block`.
void copyInto(const py::object& numpy, std::span<double> block, const py::object& source) {
  const py::array_t<double> target({static_cast<py::ssize_t>(block.size())},
                                   {static_cast<py::ssize_t>(sizeof(double))}, block.data(),
                                   py::none());
  numpy.attr("copyto")(target, source, py::arg("casting") = "safe");
}

[[noreturn]] void raiseMemoryError(const std::string& what) {
  PyErr_SetString(PyExc_MemoryError, ("orvidan.trace: not enough memory for " + what).c_str());
  throw py::error_already_set();
}

orvidan::PointField fieldOf(std::int64_t count) {
  orvidan::PointField field;
  if (field.allocate(count) != orvidan::Status::ok) {
    raiseMemoryError("a copy of " + std::to_string(count) + " points");
  }
  return field;
}

[[noreturn]] void raiseFileError(const char* what) {
  PyErr_SetString(PyExc_OSError,
                  (std::string("orvidan.trace: the centroids' temporary file cannot be ") + what)
                      .c_str());
  throw py::error_already_set();
}

// The (m, 2) array of the centroids kept in `file`, read a block at a time.
py::array centroidsOf(orvidan::CentroidFile& file) {
  const std::int64_t records = file.size();
  py::array_t<double> rows({static_cast<py::ssize_t>(records), py::ssize_t{2}});
  double* to = rows.mutable_data();
  constexpr std::int64_t kBlock = 4096;
  std::vector<orvidan::Centroid> block(static_cast<std::size_t>(kBlock));
  for (std::int64_t first = 0; first < records; first += kBlock) {
    const std::int64_t count = std::min(kBlock, records - first);
    if (file.read(first, count, block.data()) != orvidan::Status::ok) {
      raiseFileError("read");
    }
    for (std::int64_t k = 0; k < count; ++k) {
      to[2 * (first + k)] = block[static_cast<std::size_t>(k)].x;
      to[2 * (first + k) + 1] = block[static_cast<std::size_t>(k)].y;
    }
  }
  return rows;
}

void raiseFor(orvidan::Status status, double rd, double cyd) {
  switch (status) {
    case orvidan::Status::ok: return;
    case orvidan::Status::badRadius:
      throw py::value_error("orvidan.trace: rd must be finite and not negative, got " +
                            py::repr(py::float_(rd)).cast<std::string>());
    case orvidan::Status::badCoefficient:
      throw py::value_error("orvidan.trace: cyd must be finite and not negative, got " +
                            py::repr(py::float_(cyd)).cast<std::string>());
    case orvidan::Status::noMemory: raiseMemoryError("the index of the field");
    default: throw py::value_error(std::string("orvidan.trace: ") + orvidan::describe(status));
  }
}

// `nonFiniteStop`: the index of the point whose coordinate, not finite,
// stopped the sweep before its field's end; -1 when none did.
TraceResult resultOf(orvidan::TraceSummary& summary, py::array centroids, bool labels,
                     bool restarts, std::int64_t nonFiniteStop);

TraceResult traceArrays(const py::object& x, const py::object& y, std::optional<double> rd,
                        double cyd, bool labels, bool restarts, int threads, bool wholeField) {
  // libstdc++ gives each thread its block of thread-local data (where the
  // exceptions thrown and caught are kept) at the first use in that thread,
  // and the C library ends the process when that block cannot be had. Asking
  // for the exception being handled has it here, before the call takes any
  // memory, so that the exception of a MemoryError raised later in this
  // thread needs none.
  (void)std::current_exception();
  if (!rd) {
    throw py::type_error("orvidan.trace: rd is required (with an (n, 2) array: trace(xy, rd=...))");
  }
  if (threads < 0) {
    throw py::value_error("orvidan.trace: threads must be 0 or more, got " +
                          std::to_string(threads));
  }
  const py::object numpy = py::module_::import("numpy");
  orvidan::TraceOptions options;
  options.rd = *rd;
  options.cyd = cyd;
  options.labels = labels;
  options.restarts = restarts;
  options.threads = threads;
  options.wholeField = wholeField;
  // The library checks the settings before it looks at the field, so an
  // empty field tells whether it refuses them, before any copy is made.
  CentroidRows sink;
  raiseFor(orvidan::trace({}, {}, options, sink).status, options.rd, options.cyd);

  // Either both arrays are read in place (inX, inY) or `field` holds a copy.
  py::array inX;
  py::array inY;
  orvidan::PointField field;
  bool copied = false;
  const py::array xs = realArray(numpy, x, "x");
  if (y.is_none()) {
    if (xs.ndim() != 2 || xs.shape(1) != 2) {
      throw py::value_error(
          "orvidan.trace: without y, x must be an (n, 2) array of X, Y rows, got shape " +
          shapeText(xs));
    }
    field = fieldOf(xs.shape(0));
    const py::slice all{py::none(), py::none(), py::none()};
    copyInto(numpy, field.xs(), xs[py::make_tuple(all, 0)]);
    copyInto(numpy, field.ys(), xs[py::make_tuple(all, 1)]);
    copied = true;
  } else {
    const py::array ys = realArray(numpy, y, "y");
    if (xs.ndim() != 1 || ys.ndim() != 1) {
      throw py::value_error(
          std::string("orvidan.trace: x and y must be one-dimensional, got shapes ") +
          shapeText(xs) + " and " + shapeText(ys));
    }
    if (xs.shape(0) != ys.shape(0)) {
      throw py::value_error("orvidan.trace: x and y differ in length: " +
                            std::to_string(xs.shape(0)) + " and " + std::to_string(ys.shape(0)));
    }
    if (readableInPlace(xs) && readableInPlace(ys)) {
      inX = xs;
      inY = ys;
    } else {
      field = fieldOf(xs.shape(0));
      copyInto(numpy, field.xs(), xs);
      copyInto(numpy, field.ys(), ys);
      copied = true;
    }
  }

  // The centroids go to a temporary file while the index lives, to memory
  // where no temporary folder takes the file.
  orvidan::CentroidFile spilled;
  const bool toFile = spilled.create() == orvidan::Status::ok;
  orvidan::CentroidSink& kept = toFile ? static_cast<orvidan::CentroidSink&>(spilled) : sink;
  orvidan::TraceSummary summary;
  FieldEdges edges;
  {
    const py::gil_scoped_release unlocked;
    if (copied) {
      edges = edgesOf(field.xs(), field.ys());
      summary = orvidan::trace(std::move(field), options, kept);
    } else {
      const auto count = static_cast<std::size_t>(inX.shape(0));
      const std::span<const double> xsIn{static_cast<const double*>(inX.data()), count};
      const std::span<const double> ysIn{static_cast<const double*>(inY.data()), count};
      edges = edgesOf(xsIn, ysIn);
      summary = orvidan::trace(xsIn, ysIn, options, kept);
    }
  }
  if (sink.outOfMemory) raiseMemoryError("the centroids");
  if (spilled.status() != orvidan::Status::ok) raiseFileError("written");
  raiseFor(summary.status, options.rd, options.cyd);
  py::array centroids =
      toFile ? centroidsOf(spilled)
             : arrayOwning(std::move(sink.rows), {static_cast<py::ssize_t>(sink.rows.size() / 2), 2});
  // A sweep that ended on its own short of the greatest finite X was stopped
  // by a point it cannot gather: the result names it.
  const bool ended = summary.end == orvidan::SweepEnd::passedRightmost ||
                     summary.end == orvidan::SweepEnd::ungatherable;
  const auto records = centroids.shape(0);
  const bool fellShort =
      records == 0 ||
      static_cast<long double>(static_cast<const double*>(centroids.data())[2 * (records - 1)]) +
              options.rd <
          static_cast<long double>(edges.greatestFiniteX);
  const std::int64_t nonFiniteStop =
      edges.firstNonFinite >= 0 && ended && fellShort ? edges.firstNonFinite : -1;
  return resultOf(summary, std::move(centroids), labels, restarts, nonFiniteStop);
}

// The result of a trace that made `summary` and the (m, 2) array of its
// centroids.
TraceResult resultOf(orvidan::TraceSummary& summary, py::array centroids, bool labels,
                     bool restarts, std::int64_t nonFiniteStop) {
  TraceResult result;
  result.centroids = std::move(centroids);
  if (labels) {
    const auto count = static_cast<py::ssize_t>(summary.labels.size());
    result.labels = arrayOwning(std::move(summary.labels), {count});
  }
  if (restarts) {
    const auto count = static_cast<py::ssize_t>(summary.restarts.size());
    result.restarts = arrayOwning(std::move(summary.restarts), {count});
  }
  result.points = summary.points;
  result.records = summary.records;
  result.untraced = summary.untraced;
  result.islets = summary.islets;
  result.chains = summary.chains;
  if (summary.points > 0) {
    result.minX = py::float_(summary.minX);
    result.maxX = py::float_(summary.maxX);
  }
  result.end = endName(nonFiniteStop >= 0 ? orvidan::SweepEnd::ungatherable : summary.end);
  if (nonFiniteStop >= 0) result.nonFinite = py::int_(nonFiniteStop);
  if (summary.intervalLeft) {
    result.interval = py::make_tuple(summary.intervalFrom, summary.intervalTo);
  }
  return result;
}

std::string describeResult(const TraceResult& r) {
  return "TraceResult(points=" + std::to_string(r.points) +
         ", records=" + std::to_string(r.records) + ", untraced=" + std::to_string(r.untraced) +
         ", islets=" + std::to_string(r.islets) + ", chains=" + std::to_string(r.chains) +
         ", min_x=" + py::repr(r.minX).cast<std::string>() +
         ", max_x=" + py::repr(r.maxX).cast<std::string>() + ", end='" + r.end +
         "', non_finite=" + py::repr(r.nonFinite).cast<std::string>() +
         ", interval=" + py::repr(r.interval).cast<std::string>() + ")";
}

// The fields of a TraceResult, in order, as pickle keeps them.
py::tuple stateOf(const TraceResult& r) {
  return py::make_tuple(r.centroids, r.labels, r.restarts, r.points, r.records, r.untraced,
                        r.islets, r.chains, r.minX, r.maxX, r.end, r.interval, r.nonFinite);
}

TraceResult resultOfState(const py::tuple& state) {
  if (state.size() != 13) throw std::runtime_error("orvidan.TraceResult: not a pickled result");
  TraceResult r;
  r.centroids = state[0].cast<py::array>();
  r.labels = state[1];
  r.restarts = state[2];
  r.points = state[3].cast<std::int64_t>();
  r.records = state[4].cast<std::int64_t>();
  r.untraced = state[5].cast<std::int64_t>();
  r.islets = state[6].cast<std::int64_t>();
  r.chains = state[7].cast<std::int64_t>();
  r.minX = state[8];
  r.maxX = state[9];
  r.end = state[10].cast<std::string>();
  r.interval = state[11];
  r.nonFinite = state[12];
  return r;
}

}  // namespace

void checkTraceSettings(double rd, double cyd) {
  orvidan::TraceOptions options;
  options.rd = rd;
  options.cyd = cyd;
  CentroidRows sink;
  raiseFor(orvidan::trace({}, {}, options, sink).status, rd, cyd);
}

py::object traceResultOf(orvidan::TraceSummary& summary, std::vector<double>&& rows, bool labels,
                         bool restarts, std::int64_t nonFiniteStop) {
  const auto records = static_cast<py::ssize_t>(rows.size() / 2);
  return py::cast(resultOf(summary, arrayOwning(std::move(rows), {records, 2}), labels, restarts,
                           nonFiniteStop));
}

PYBIND11_MODULE(_orvidan, m) {
  m.doc() =
      "ORVIDAN's tracing sweep over numpy arrays: orvidan.trace() thins a planar point field "
      "into the centroids of its gathers, bit for bit as the orvidan program does.";
  m.attr("__version__") = ORVIDAN_VERSION;

  py::class_<TraceResult>(m, "TraceResult",
                          "What orvidan.trace() returns: the centroids, the labels and restarts "
                          "when asked, and the summary of the sweep.")
      .def_readonly("centroids", &TraceResult::centroids,
                    "(m, 2) float64 array: the centroids in the order made, X then Y")
      .def_readonly("labels", &TraceResult::labels,
                    "int64 array, one per input point: the record that absorbed it, or -1 when "
                    "it stayed untraced (None unless labels=True)")
      .def_readonly("restarts", &TraceResult::restarts,
                    "int64 array: the record at which every chain of the trace begins, 0 first "
                    "(None unless restarts=True)")
      .def_readonly("points", &TraceResult::points, "points in the field")
      .def_readonly("records", &TraceResult::records, "centroids made")
      .def_readonly("untraced", &TraceResult::untraced, "points no centroid absorbed")
      .def_readonly("islets", &TraceResult::islets, "empty gathers")
      .def_readonly("chains", &TraceResult::chains, "chains of centroids (restarts that gathered)")
      .def_readonly("min_x", &TraceResult::minX, "the field's least X (None for no point)")
      .def_readonly("max_x", &TraceResult::maxX, "the field's greatest X (None for no point)")
      .def_readonly("end", &TraceResult::end,
                    "why the sweep ended: 'passed_rightmost', 'no_active_point', "
                    "'ungatherable' (an infinite or NaN coordinate stopped it short of the "
                    "greatest finite X: see non_finite), or 'not_run' (no point)")
      .def_readonly("non_finite", &TraceResult::nonFinite,
                    "the index of the first point with a NaN or infinite coordinate when such "
                    "points stopped the sweep short of the field's greatest finite X (remove "
                    "them, or trace the whole field), else None")
      .def_readonly("interval", &TraceResult::interval,
                    "(from, to) when the sweep ended before the interval of X it never reached, "
                    "else None")
      .def("__repr__", &describeResult)
      .def(py::pickle(&stateOf, &resultOfState));

  m.def("trace", &traceArrays, py::arg("x"), py::arg("y") = py::none(), py::arg("rd") = py::none(),
        py::arg("cyd") = 0.2, py::arg("labels") = false, py::arg("restarts") = false,
        py::kw_only(), py::arg("threads") = 0, py::arg("whole_field") = false,
        R"(Traces the field of points (x[i], y[i]) with radius rd and Y coefficient cyd.

x, y: 1-D arrays of equal length; or x an (n, 2) array of X, Y rows and y omitted,
rd then given by name: trace(xy, rd=0.5). Aligned C-contiguous float64 arrays are
read in place, without a copy; other real arrays (float32, integers, bool: what numpy
casts to float64 safely, integers beyond 2**53 rounded) are copied once (16 bytes a point).
The arrays must not change while the call runs (it releases the GIL).
labels: also return, per point, the record that absorbed it (-1: untraced).
restarts: also return the record at which every chain begins.
threads: the threads that build the index and, from four on, sweep the field;
0, the default, one for every CPU the process may use; a larger count is cut to
that number. The result is the same at every count.
whole_field: go on past the rightmost X, restarting at the leftmost active point,
until every point that can be gathered is traced (an extension the orvidan program
never uses; up to where its sweep ends the centroids are exactly its records).
Memory: in place the call adds about 27 bytes a point at its peak beside the
caller's arrays (35 with labels): the index, while the centroids wait in a
temporary file that no folder names. A field whose index would not fit in the
memory the process may use is indexed in such a file.
Returns a TraceResult. Raises TypeError for non-real input, ValueError for bad
shapes, lengths, rd or cyd, MemoryError when memory runs out.)");

  addPointFunctions(m);
}

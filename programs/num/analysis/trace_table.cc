#include "trace_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "crs_text.h"
#include "heap_array.h"
#include "messages.h"
#include "nearest_neighbour.h"
#include "orvidan/centroid_file.h"
#include "orvidan/point_field.h"
#include "orvidan/trace_point_file.h"
#include "planar_point.h"
#include "point_record.h"

namespace orvidan::num {
namespace {

// Points, or centroids, read from a file at a time.
constexpr std::int64_t kReadBlock = 4096;

// Keeps the centroids as they come, and shows how far the sweep has come.
class TableSink final : public orvidan::CentroidSink {
 public:
  TableSink(PointTable& table, bool attributes, std::int64_t points, Progress& progress)
      : table_(table), attributes_(attributes), points_(points), progress_(progress) {}

  bool centroid(const orvidan::Centroid& c) override {
    table_.xs.push_back(c.x);
    table_.ys.push_back(c.y);
    if (attributes_) {
      table_.values[0].push_back(static_cast<double>(c.absorbed));
      table_.values[1].push_back(static_cast<double>(c.chain));
    }
    progress_.update("trasovani", c.absorbedSoFar, points_);
    return true;
  }

 private:
  PointTable& table_;
  bool attributes_;
  std::int64_t points_;
  Progress& progress_;
};

// True when every value of `column` that is present is a whole number.
bool allWhole(const std::vector<double>& column) {
  return std::all_of(column.begin(), column.end(), [](double v) {
    return std::isnan(v) || (std::isfinite(v) && std::trunc(v) == v);
  });
}

// The points of each record, in file order: the points of record r are
// points[first[r] .. first[r + 1]).
struct RecordPoints {
  std::vector<std::int64_t> first;
  std::vector<std::int64_t> points;
};

RecordPoints pointsByRecord(const std::vector<std::int64_t>& labels, std::size_t records) {
  RecordPoints grouped;
  grouped.first.assign(records + 1, 0);
  for (const std::int64_t label : labels) {
    if (label >= 0) ++grouped.first[static_cast<std::size_t>(label) + 1];
  }
  for (std::size_t r = 0; r < records; ++r) grouped.first[r + 1] += grouped.first[r];
  grouped.points.resize(static_cast<std::size_t>(grouped.first[records]));
  std::vector<std::int64_t> next(grouped.first.begin(), grouped.first.end() - 1);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] < 0) continue;
    grouped.points[static_cast<std::size_t>(next[static_cast<std::size_t>(labels[i])]++)] =
        static_cast<std::int64_t>(i);
  }
  return grouped;
}

// The mean of `column` over the points of each record.
void addMeans(const std::vector<double>& column, const std::vector<std::int64_t>& labels,
              std::size_t records, std::vector<double>& means) {
  std::vector<long double> sums(records, 0.0L);
  std::vector<std::int64_t> counts(records, 0);
  for (std::size_t i = 0; i < column.size(); ++i) {
    const std::int64_t label = labels[i];
    if (label < 0 || std::isnan(column[i])) continue;
    sums[static_cast<std::size_t>(label)] += column[i];
    ++counts[static_cast<std::size_t>(label)];
  }
  means.reserve(records);
  for (std::size_t r = 0; r < records; ++r) {
    means.push_back(counts[r] > 0 ? static_cast<double>(sums[r] / static_cast<long double>(counts[r]))
                                  : std::numeric_limits<double>::quiet_NaN());
  }
}

// The value of `column` that most points of each record share, ties to the
// smallest; NaN where none has a value.
void addModes(const std::vector<double>& column, const RecordPoints& grouped,
              std::vector<double>& modes) {
  const std::size_t records = grouped.first.size() - 1;
  modes.reserve(records);
  std::vector<double> values;
  for (std::size_t r = 0; r < records; ++r) {
    values.clear();
    for (std::int64_t k = grouped.first[r]; k < grouped.first[r + 1]; ++k) {
      const double value = column[static_cast<std::size_t>(grouped.points[static_cast<std::size_t>(k)])];
      if (!std::isnan(value)) values.push_back(value);
    }
    std::sort(values.begin(), values.end());
    double mode = std::numeric_limits<double>::quiet_NaN();
    std::size_t longest = 0;
    for (std::size_t start = 0; start < values.size();) {
      std::size_t end = start + 1;
      while (end < values.size() && values[end] == values[start]) ++end;
      if (end - start > longest) {
        longest = end - start;
        mode = values[start];
      }
      start = end;
    }
    modes.push_back(mode);
  }
}

// The text of `column` that most points of each record share, ties to the
// smallest in the order of their bytes; none where none has a text.
void addTextModes(const TextColumn& column, const RecordPoints& grouped, TextColumn& modes) {
  const std::size_t records = grouped.first.size() - 1;
  modes.reserve(records);
  std::vector<std::uint32_t> codes;
  for (std::size_t r = 0; r < records; ++r) {
    codes.clear();
    for (std::int64_t k = grouped.first[r]; k < grouped.first[r + 1]; ++k) {
      const std::uint32_t code =
          column.code(static_cast<std::size_t>(grouped.points[static_cast<std::size_t>(k)]));
      if (code != TextColumn::kNoText) codes.push_back(code);
    }
    std::sort(codes.begin(), codes.end());
    std::uint32_t mode = TextColumn::kNoText;
    std::size_t longest = 0;
    for (std::size_t start = 0; start < codes.size();) {
      std::size_t end = start + 1;
      while (end < codes.size() && codes[end] == codes[start]) ++end;
      if (end - start > longest ||
          (end - start == longest && column.word(codes[start]) < column.word(mode))) {
        longest = end - start;
        mode = codes[start];
      }
      start = end;
    }
    modes.push(mode == TextColumn::kNoText ? std::string_view() : column.word(mode));
  }
}

// The name a centroid's attribute carries of the source's `name`: a source
// traced before has its own count and chain, carried as mean_count and
// mean_chain.
std::string carriedName(const std::string& name) {
  return name == "count" || name == "chain" ? "mean_" + name : name;
}

// Carries the attributes of the source to the records, one column at a
// time, each under its carried name: a measure as its mean, a code or a
// text as the value most of a record's points share. The points grouped by
// record are made once, for the first code or text.
class Carrier {
 public:
  Carrier(const std::vector<std::int64_t>& labels, PointTable& centroids)
      : labels_(labels), centroids_(centroids) {}

  // Whether a number column of `kind` is carried as a code, given its
  // values.
  static bool isCode(AttributeKind kind, const std::vector<double>& column) {
    return kind == AttributeKind::code || (kind == AttributeKind::untyped && allWhole(column));
  }

  void carry(const std::string& name, const std::vector<double>& column, bool code) {
    const std::size_t carried = add(name, code ? AttributeKind::code : AttributeKind::measure);
    if (code) {
      addModes(column, grouped(), centroids_.values[carried]);
    } else {
      addMeans(column, labels_, centroids_.xs.size(), centroids_.values[carried]);
    }
  }

  void carryText(const std::string& name, const TextColumn& column) {
    const std::size_t carried = add(name, AttributeKind::text);
    addTextModes(column, grouped(), centroids_.texts[carried]);
  }

  // A measure's means, made from its sums and counts.
  void carryMeans(const std::string& name, std::vector<double> means) {
    centroids_.values[add(name, AttributeKind::measure)] = std::move(means);
  }

 private:
  std::size_t add(const std::string& name, AttributeKind kind) {
    centroids_.addAttribute(carriedName(name), kind);
    return centroids_.values.size() - 1;
  }
  const RecordPoints& grouped() {
    if (!groupedYet_) {
      grouped_ = pointsByRecord(labels_, centroids_.xs.size());
      groupedYet_ = true;
    }
    return grouped_;
  }

  const std::vector<std::int64_t>& labels_;
  PointTable& centroids_;
  RecordPoints grouped_;
  bool groupedYet_ = false;
};

// What each record carries of each attribute of `source`.
void addCarried(const PointTable& source, const std::vector<std::int64_t>& labels,
                PointTable& centroids) {
  Carrier carrier(labels, centroids);
  for (std::size_t a = 0; a < source.values.size(); ++a) {
    const std::string& name = source.info.attributes[a];
    if (source.isText(a)) {
      carrier.carryText(name, source.texts[a]);
      continue;
    }
    const std::vector<double>& column = source.values[a];
    carrier.carry(name, column, Carrier::isCode(kindOf(source.info, a), column));
  }
}

// Adds attribute values of points, `labels` naming their records, to the
// records' sums and counts: points untraced and values that are NaN aside.
void accumulate(const double* values, const std::int64_t* labels, std::int64_t points,
                std::vector<long double>& sums, std::vector<std::int64_t>& counts) {
  for (std::int64_t i = 0; i < points; ++i) {
    const std::int64_t label = labels[i];
    if (label < 0 || std::isnan(values[i])) continue;
    sums[static_cast<std::size_t>(label)] += values[i];
    ++counts[static_cast<std::size_t>(label)];
  }
}

// The means of the sums over their counts, NaN where a record has none.
std::vector<double> meansOf(const std::vector<long double>& sums,
                            const std::vector<std::int64_t>& counts) {
  std::vector<double> means;
  means.reserve(sums.size());
  for (std::size_t r = 0; r < sums.size(); ++r) {
    means.push_back(counts[r] > 0
                        ? static_cast<double>(sums[r] / static_cast<long double>(counts[r]))
                        : std::numeric_limits<double>::quiet_NaN());
  }
  return means;
}

// The same from the attributes' files: a measure's sums a block at a time,
// any other column read whole.
bool addCarried(const TraceSource& source, const std::vector<std::int64_t>& labels,
                PointTable& centroids) {
  const std::size_t records = centroids.xs.size();
  Carrier carrier(labels, centroids);
  std::vector<long double> sums;
  std::vector<std::int64_t> counts;
  HeapArray<double> block;
  if (!block.allocate(kReadBlock)) throw std::bad_alloc();
  std::vector<double> column;
  for (std::size_t a = 0; a < source.info().attributes.size(); ++a) {
    const AttributeKind kind = kindOf(source.info(), a);
    if (kind == AttributeKind::measure) {
      sums.assign(records, 0.0L);
      counts.assign(records, 0);
      for (std::int64_t first = 0; first < source.size(); first += kReadBlock) {
        const std::int64_t points = std::min(kReadBlock, source.size() - first);
        if (!source.readAttribute(a, first, points, block.data())) return false;
        accumulate(block.data(), labels.data() + first, points, sums, counts);
      }
      carrier.carryMeans(source.info().attributes[a], meansOf(sums, counts));
      continue;
    }
    column.resize(static_cast<std::size_t>(source.size()));
    if (!source.readAttribute(a, 0, source.size(), column.data())) return false;
    carrier.carry(source.info().attributes[a], column, Carrier::isCode(kind, column));
  }
  return true;
}

// Counts point i of the field into `found`.
void notePoint(std::int64_t i, double x, double y, NonFinitePoints& found) {
  if (std::isfinite(x) && std::isfinite(y)) {
    found.greatestFiniteX = std::max(found.greatestFiniteX, x);
    return;
  }
  if (found.first < 0) found.first = i;
  ++found.count;
}

// Calls visit(i, x, y) for every point of a source's records, in file
// order; false after reporting.
template <typename Visit>
bool forEachRecord(const TraceSource& source, Visit visit) {
  HeapArray<unsigned char> records;
  if (!records.allocate(kReadBlock * kRecordBytes)) throw std::bad_alloc();
  for (std::int64_t first = 0; first < source.size(); first += kReadBlock) {
    const std::int64_t count = std::min(kReadBlock, source.size() - first);
    if (!source.readRecords(first, count, records.data())) return false;
    for (std::int64_t k = 0; k < count; ++k) {
      const unsigned char* record = records.data() + k * kRecordBytes;
      visit(first + k, decodeCoordinate(record + kXOffset), decodeCoordinate(record + kYOffset));
    }
  }
  return true;
}

// Notes the first non-finite point when such points stopped the sweep: a
// sweep that ended on its own short of the greatest finite X.
void noteStop(const NonFinitePoints& nonFinite, const TraceRequest& request,
              TracedTable& result) {
  result.nonFinitePoints = nonFinite.count;
  const orvidan::SweepEnd end = result.summary.end;
  const PointTable& centroids = result.centroids;
  if (nonFinite.first >= 0 && !request.wholeField &&
      (end == orvidan::SweepEnd::passedRightmost || end == orvidan::SweepEnd::ungatherable) &&
      (centroids.xs.empty() ||
       static_cast<long double>(centroids.xs.back()) + request.rd <
           static_cast<long double>(nonFinite.greatestFiniteX))) {
    result.stoppedAt = nonFinite.first;
  }
}

// The options of a trace as the request and the keeping ask.
orvidan::TraceOptions optionsFor(const TraceRequest& request, const TraceKeeping& keep,
                                 bool attributes) {
  orvidan::TraceOptions options;
  options.rd = request.rd;
  options.cyd = request.cyd;
  options.wholeField = request.wholeField;
  options.threads = request.threads;
  options.labels = keep.labels || (keep.attributes && attributes);
  options.restarts = keep.restarts;
  return options;
}

// Reports a summary the library could not make; false unless it is ok.
bool reportStatus(const orvidan::TraceSummary& summary, std::int64_t points, const char* shown) {
  switch (summary.status) {
    case orvidan::Status::ok: return true;
    case orvidan::Status::tooManyPoints:
      reportError("prilis mnoho bodu pro trasovani: %lld", static_cast<long long>(points));
      return false;
    case orvidan::Status::noMemory:
      reportError("nedostatek pameti pro trasovani %lld bodu", static_cast<long long>(points));
      return false;
    case orvidan::Status::cannotRead:
      reportError("soubor '%s' se behem trasovani zmenil", shown);
      return false;
    default:
      // The command line has checked rd and cyd, and the table's columns
      // have one length.
      reportError("trasovani odmitlo nastaveni (%s)", orvidan::describe(summary.status));
      return false;
  }
}

// Hands each centroid on to a CentroidFile, and shows how far the sweep has
// come.
class SpillSink final : public orvidan::CentroidSink {
 public:
  SpillSink(orvidan::CentroidFile& file, std::int64_t points, Progress& progress)
      : file_(file), points_(points), progress_(progress) {}
  bool centroid(const orvidan::Centroid& c) override {
    progress_.update("trasovani", c.absorbedSoFar, points_);
    return file_.centroid(c);
  }

 private:
  orvidan::CentroidFile& file_;
  std::int64_t points_;
  Progress& progress_;
};

// The centroids kept in `file` as the table of records, with their counts
// and chains when asked; false after reporting.
bool readCentroids(orvidan::CentroidFile& file, bool attributes, PointTable& centroids) {
  const std::int64_t records = file.size();
  centroids.xs.reserve(static_cast<std::size_t>(records));
  centroids.ys.reserve(static_cast<std::size_t>(records));
  for (std::vector<double>& column : centroids.values)
    column.reserve(static_cast<std::size_t>(records));
  std::vector<orvidan::Centroid> block(static_cast<std::size_t>(kReadBlock));
  for (std::int64_t first = 0; first < records; first += kReadBlock) {
    const std::int64_t count = std::min(kReadBlock, records - first);
    if (file.read(first, count, block.data()) != orvidan::Status::ok) {
      reportError("nelze cist docasny soubor centroidu (%s)", describeSystemError(errno));
      return false;
    }
    for (std::int64_t k = 0; k < count; ++k) {
      const orvidan::Centroid& c = block[static_cast<std::size_t>(k)];
      centroids.xs.push_back(c.x);
      centroids.ys.push_back(c.y);
      if (attributes) {
        centroids.values[0].push_back(static_cast<double>(c.absorbed));
        centroids.values[1].push_back(static_cast<double>(c.chain));
      }
    }
  }
  return true;
}

// The sampled median nearest-neighbour distance of the points xs, ys; -1
// when there are fewer than two or memory fails.
double medianSpacing(const std::vector<double>& xs, const std::vector<double>& ys) {
  PointList points;
  const auto count = static_cast<std::int64_t>(xs.size());
  if (!points.slots.allocate(count)) return -1;
  for (std::int64_t i = 0; i < count; ++i) {
    points.slots[i] = PlanarPoint{xs[static_cast<std::size_t>(i)], ys[static_cast<std::size_t>(i)]};
  }
  points.count = count;
  double median = -1;
  return sampleMedianNeighbourDistance(points, median) ? median : -1;
}

// Marks a trace whose gathers suggest rd in other units than the field's;
// true when it does.
bool markUnits(const std::string& crsWkt, const TraceRequest& request, TracedTable& result) {
  const orvidan::TraceSummary& summary = result.summary;
  const std::int64_t absorbed = summary.points - summary.untraced;
  const bool thin = summary.records > 0 &&
                    static_cast<double>(absorbed) < kThinGather * static_cast<double>(summary.records);
  const bool few = summary.records < kFewCentroids && summary.points > kManyPoints;
  result.unitsSuspect = (thin || few) && !request.wholeField;
  if (!result.unitsSuspect) return false;
  unsigned epsg = 0;
  result.geographic = crsKindOf(crsWkt, epsg) == CrsKind::geographic;
  return true;
}

// Measures the spacing that marked the units: of the points xs, ys when
// given, else of the centroids.
void measureSpacing(const std::vector<double>& xs, const std::vector<double>& ys,
                    TracedTable& result) {
  if (!xs.empty()) {
    result.spacing = medianSpacing(xs, ys);
  } else if (result.centroids.xs.size() >= 2) {
    result.spacing = medianSpacing(result.centroids.xs, result.centroids.ys);
    result.spacingOfCentroids = true;
  }
}

}  // namespace

NonFinitePoints findNonFinite(std::span<const double> xs, std::span<const double> ys) {
  NonFinitePoints found;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    notePoint(static_cast<std::int64_t>(i), xs[i], ys[i], found);
  }
  return found;
}

bool traceTable(PointTable& source, const TraceRequest& request, const TraceKeeping& keep,
                Progress& progress, TracedTable& result) {
  const orvidan::TraceOptions options = optionsFor(request, keep, !source.values.empty());
  PointTable& centroids = result.centroids;
  centroids.info.crsWkt = source.info.crsWkt;
  if (keep.attributes) {
    centroids.addAttribute("count", AttributeKind::code);
    centroids.addAttribute("chain", AttributeKind::code);
  }
  const auto points = static_cast<std::int64_t>(source.xs.size());
  const NonFinitePoints nonFinite = findNonFinite(source.xs, source.ys);
  TableSink sink(centroids, keep.attributes, points, progress);
  if (keep.consumeCoordinates && points > kKeptCoordinates) {
    // The library's index takes the field's memory: the coordinates go into
    // a PointField and the table's own are released before the trace.
    orvidan::PointField field;
    if (field.allocate(points) != orvidan::Status::ok) {
      reportError("nedostatek pameti pro trasovani %lld bodu", static_cast<long long>(points));
      return false;
    }
    std::copy(source.xs.begin(), source.xs.end(), field.xs().begin());
    std::copy(source.ys.begin(), source.ys.end(), field.ys().begin());
    std::vector<double>().swap(source.xs);
    std::vector<double>().swap(source.ys);
    result.summary = orvidan::trace(std::move(field), options, sink);
  } else {
    result.summary = orvidan::trace(source.xs, source.ys, options, sink);
  }
  progress.finish();
  if (!reportStatus(result.summary, points, "")) return false;
  centroids.info.count = static_cast<std::int64_t>(centroids.xs.size());
  noteStop(nonFinite, request, result);
  if (markUnits(source.info.crsWkt, request, result)) measureSpacing(source.xs, source.ys, result);
  if (keep.attributes) {
    addCarried(source, result.summary.labels, centroids);
  }
  return true;
}

bool traceSource(TraceSource& source, const TraceRequest& request, const TraceKeeping& keep,
                 Progress& progress, TracedTable& result) {
  orvidan::TraceOptions options = optionsFor(request, keep, !source.info().attributes.empty());
  options.indexFolder = source.folder().c_str();
  PointTable& centroids = result.centroids;
  centroids.info.crsWkt = source.info().crsWkt;
  if (keep.attributes) {
    centroids.addAttribute("count", AttributeKind::code);
    centroids.addAttribute("chain", AttributeKind::code);
  }
  const std::int64_t points = source.size();
  NonFinitePoints nonFinite;
  if (!forEachRecord(source, [&](std::int64_t i, double x, double y) {
        notePoint(i, x, y, nonFinite);
      })) {
    return false;
  }
  // The centroids wait in a temporary file while the index takes its
  // memory, in memory where no folder takes the file.
  orvidan::CentroidFile file;
  if (file.create(source.folder().c_str()) == orvidan::Status::ok) {
    SpillSink sink(file, points, progress);
    result.summary = orvidan::tracePointFile(source.records(), points, options, sink);
    if (file.status() != orvidan::Status::ok) {
      progress.finish();
      reportError("nelze zapsat docasny soubor centroidu (%s)", describeSystemError(errno));
      return false;
    }
  } else {
    TableSink sink(centroids, keep.attributes, points, progress);
    result.summary = orvidan::tracePointFile(source.records(), points, options, sink);
  }
  progress.finish();
  if (!reportStatus(result.summary, points, source.shown().c_str())) return false;
  if (file.size() > 0 && !readCentroids(file, keep.attributes, centroids)) return false;
  centroids.info.count = static_cast<std::int64_t>(centroids.xs.size());
  noteStop(nonFinite, request, result);
  if (markUnits(source.info().crsWkt, request, result)) {
    // A small field's own spacing; a larger one's from its centroids.
    std::vector<double> xs;
    std::vector<double> ys;
    if (points <= kKeptCoordinates && !forEachRecord(source, [&](std::int64_t, double x, double y) {
          xs.push_back(x);
          ys.push_back(y);
        })) {
      return false;
    }
    measureSpacing(xs, ys, result);
  }
  if (keep.attributes) {
    return addCarried(source, result.summary.labels, centroids);
  }
  return true;
}

bool untracedPoints(const TraceSource& source, const std::vector<std::int64_t>& labels,
                    PointTable& untraced) {
  SourceInfo info = source.info();
  info.count = -1;
  untraced.begin(info);
  const std::size_t attributes = info.attributes.size();
  HeapArray<unsigned char> records;
  HeapArray<double> values;
  std::vector<double> point(attributes);
  if (!records.allocate(kReadBlock * kRecordBytes) ||
      !values.allocate(kReadBlock * static_cast<std::int64_t>(attributes))) {
    throw std::bad_alloc();
  }
  for (std::int64_t first = 0; first < source.size(); first += kReadBlock) {
    const std::int64_t count = std::min(kReadBlock, source.size() - first);
    if (!source.readRecords(first, count, records.data())) return false;
    for (std::size_t a = 0; a < attributes; ++a) {
      if (!source.readAttribute(a, first, count, values.data() + a * kReadBlock)) return false;
    }
    for (std::int64_t k = 0; k < count; ++k) {
      if (labels[static_cast<std::size_t>(first + k)] >= 0) continue;
      for (std::size_t a = 0; a < attributes; ++a) point[a] = values[a * kReadBlock + k];
      const unsigned char* record = records.data() + k * kRecordBytes;
      untraced.point(decodeCoordinate(record + kXOffset), decodeCoordinate(record + kYOffset),
                     point);
    }
  }
  untraced.info.count = static_cast<std::int64_t>(untraced.xs.size());
  return true;
}

PointTable untracedPoints(const PointTable& source, const std::vector<std::int64_t>& labels) {
  PointTable untraced;
  SourceInfo info = source.info;
  info.count = -1;
  untraced.begin(info);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] >= 0) continue;
    untraced.xs.push_back(source.xs[i]);
    untraced.ys.push_back(source.ys[i]);
    for (std::size_t a = 0; a < source.values.size(); ++a) {
      if (source.isText(a)) {
        untraced.texts[a].push(source.texts[a].text(i));
      } else {
        untraced.values[a].push_back(source.values[a][i]);
      }
    }
  }
  untraced.info.count = static_cast<std::int64_t>(untraced.xs.size());
  return untraced;
}

}  // namespace orvidan::num

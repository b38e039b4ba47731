#include "trace_table.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "heap_array.h"
#include "messages.h"
#include "orvidan/centroid_file.h"
#include "orvidan/point_field.h"
#include "orvidan/trace_point_file.h"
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

// The mean of each attribute of `source` over the points of each record.
void addMeans(const PointTable& source, const std::vector<std::int64_t>& labels,
              PointTable& centroids) {
  const std::size_t records = centroids.xs.size();
  std::vector<long double> sums;
  std::vector<std::int64_t> counts;
  for (const std::vector<double>& column : source.values) {
    sums.assign(records, 0.0L);
    counts.assign(records, 0);
    accumulate(column.data(), labels.data(), static_cast<std::int64_t>(column.size()), sums,
               counts);
    centroids.values.push_back(meansOf(sums, counts));
  }
}

// The same from the attributes' files, read a block at a time.
bool addMeans(const TraceSource& source, const std::vector<std::int64_t>& labels,
              PointTable& centroids) {
  const std::size_t records = centroids.xs.size();
  std::vector<long double> sums;
  std::vector<std::int64_t> counts;
  HeapArray<double> block;
  if (!block.allocate(kReadBlock)) throw std::bad_alloc();
  for (std::size_t a = 0; a < source.info().attributes.size(); ++a) {
    sums.assign(records, 0.0L);
    counts.assign(records, 0);
    for (std::int64_t first = 0; first < source.size(); first += kReadBlock) {
      const std::int64_t points = std::min(kReadBlock, source.size() - first);
      if (!source.readAttribute(a, first, points, block.data())) return false;
      accumulate(block.data(), labels.data() + first, points, sums, counts);
    }
    centroids.values.push_back(meansOf(sums, counts));
  }
  return true;
}

// The options of a trace as the request and the keeping ask.
orvidan::TraceOptions optionsFor(const TraceRequest& request, const TraceKeeping& keep,
                                 bool attributes) {
  orvidan::TraceOptions options;
  options.rd = request.rd;
  options.cyd = request.cyd;
  options.wholeField = request.wholeField;
  options.threads = 0;  // every CPU the command may use, as orvidan does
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

// The centroids' attribute names: count, chain, then the source's, a
// source's own count and chain (a source traced before) as mean_count and
// mean_chain.
void nameAttributes(const SourceInfo& source, PointTable& centroids) {
  for (const std::string& name : source.attributes) {
    const bool taken = name == "count" || name == "chain";
    centroids.info.attributes.push_back(taken ? "mean_" + name : name);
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

}  // namespace

bool traceTable(PointTable& source, const TraceRequest& request, const TraceKeeping& keep,
                Progress& progress, TracedTable& result) {
  const orvidan::TraceOptions options = optionsFor(request, keep, !source.values.empty());
  PointTable& centroids = result.centroids;
  centroids.info.crsWkt = source.info.crsWkt;
  if (keep.attributes) {
    centroids.info.attributes = {"count", "chain"};
    centroids.values.assign(2, {});
  }
  const auto points = static_cast<std::int64_t>(source.xs.size());
  TableSink sink(centroids, keep.attributes, points, progress);
  if (keep.consumeCoordinates) {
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
  if (keep.attributes) {
    nameAttributes(source.info, centroids);
    addMeans(source, result.summary.labels, centroids);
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
    centroids.info.attributes = {"count", "chain"};
    centroids.values.assign(2, {});
  }
  const std::int64_t points = source.size();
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
  if (keep.attributes) {
    nameAttributes(source.info(), centroids);
    return addMeans(source, result.summary.labels, centroids);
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
  std::vector<double> values(source.values.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] >= 0) continue;
    for (std::size_t a = 0; a < values.size(); ++a) values[a] = source.values[a][i];
    untraced.point(source.xs[i], source.ys[i], values);
  }
  untraced.info.count = static_cast<std::int64_t>(untraced.xs.size());
  return untraced;
}

}  // namespace orvidan::num

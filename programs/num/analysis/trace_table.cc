#include "trace_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "crs_text.h"
#include "messages.h"
#include "nearest_neighbour.h"
#include "planar_point.h"
#include "orvidan/point_field.h"

namespace orvidan::num {
namespace {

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

// What each record carries of each attribute of `source`: the mean of a
// measure, the most shared value of a code or a text.
void addCarried(const PointTable& source, const std::vector<std::int64_t>& labels,
                PointTable& centroids) {
  const std::size_t records = centroids.xs.size();
  RecordPoints grouped;
  bool groupedYet = false;
  for (std::size_t a = 0; a < source.values.size(); ++a) {
    const std::vector<double>& column = source.values[a];
    const AttributeKind kind = kindOf(source.info, a);
    const bool text = kind == AttributeKind::text;
    const bool code =
        kind == AttributeKind::code || (kind == AttributeKind::untyped && allWhole(column));
    const std::size_t carried = centroids.values.size();
    centroids.addAttribute(source.info.attributes[a],
                           text   ? AttributeKind::text
                           : code ? AttributeKind::code
                                  : AttributeKind::measure);
    if (!text && !code) {
      addMeans(column, labels, records, centroids.values[carried]);
      continue;
    }
    if (!groupedYet) {
      grouped = pointsByRecord(labels, records);
      groupedYet = true;
    }
    if (text) {
      addTextModes(source.texts[a], grouped, centroids.texts[carried]);
    } else {
      addModes(column, grouped, centroids.values[carried]);
    }
  }
}

}  // namespace

namespace {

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

// Marks a trace whose gathers suggest rd in other units than the field's,
// and measures the spacing that says so.
void checkUnits(const PointTable& source, const TraceRequest& request, TracedTable& result) {
  const orvidan::TraceSummary& summary = result.summary;
  const std::int64_t absorbed = summary.points - summary.untraced;
  const bool thin = summary.records > 0 &&
                    static_cast<double>(absorbed) < kThinGather * static_cast<double>(summary.records);
  const bool few = summary.records < kFewCentroids && summary.points > kManyPoints;
  result.unitsSuspect = (thin || few) && !request.wholeField;
  if (!result.unitsSuspect) return;
  unsigned epsg = 0;
  result.geographic = crsKindOf(source.info.crsWkt, epsg) == CrsKind::geographic;
  if (!source.xs.empty()) {
    result.spacing = medianSpacing(source.xs, source.ys);
  } else if (result.centroids.xs.size() >= 2) {
    result.spacing = medianSpacing(result.centroids.xs, result.centroids.ys);
    result.spacingOfCentroids = true;
  }
}

}  // namespace

NonFinitePoints findNonFinite(std::span<const double> xs, std::span<const double> ys) {
  NonFinitePoints found;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
      found.greatestFiniteX = std::max(found.greatestFiniteX, xs[i]);
      continue;
    }
    if (found.first < 0) found.first = static_cast<std::int64_t>(i);
    ++found.count;
  }
  return found;
}

bool traceTable(PointTable& source, const TraceRequest& request, const TraceKeeping& keep,
                Progress& progress, TracedTable& result) {
  orvidan::TraceOptions options;
  options.rd = request.rd;
  options.cyd = request.cyd;
  options.wholeField = request.wholeField;
  options.threads = request.threads;
  options.labels = keep.labels || (keep.attributes && !source.values.empty());
  options.restarts = keep.restarts;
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
  switch (result.summary.status) {
    case orvidan::Status::ok:
      break;
    case orvidan::Status::tooManyPoints:
      reportError("prilis mnoho bodu pro trasovani: %lld", static_cast<long long>(points));
      return false;
    case orvidan::Status::noMemory:
      reportError("nedostatek pameti pro trasovani %lld bodu", static_cast<long long>(points));
      return false;
    default:
      // The command line has checked rd and cyd, and the table's columns
      // have one length.
      reportError("trasovani odmitlo nastaveni (%s)", orvidan::describe(result.summary.status));
      return false;
  }
  centroids.info.count = static_cast<std::int64_t>(centroids.xs.size());
  // A sweep that ended on its own short of the greatest finite X was stopped
  // by a point it cannot gather.
  result.nonFinitePoints = nonFinite.count;
  const orvidan::SweepEnd end = result.summary.end;
  if (nonFinite.first >= 0 && !request.wholeField &&
      (end == orvidan::SweepEnd::passedRightmost || end == orvidan::SweepEnd::ungatherable) &&
      (centroids.xs.empty() ||
       static_cast<long double>(centroids.xs.back()) + request.rd <
           static_cast<long double>(nonFinite.greatestFiniteX))) {
    result.stoppedAt = nonFinite.first;
  }
  checkUnits(source, request, result);
  if (keep.attributes) {
    addCarried(source, result.summary.labels, centroids);
    // A source traced before has its own count and chain: what the
    // centroids carry of them is named mean_count and mean_chain.
    for (std::size_t a = 2; a < centroids.info.attributes.size(); ++a) {
      std::string& name = centroids.info.attributes[a];
      if (name == "count" || name == "chain") name.insert(0, "mean_");
    }
  }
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

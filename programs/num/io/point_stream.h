// The formats of orvidan-num meet here. A reader of any source (text with
// columns, LAS, a GIS layer, a point file) streams its points into a
// PointConsumer: first one SourceInfo (the attribute columns it carries, the
// coordinate reference system, the number of points when known), then each
// point in source order. A PointTable is the consumer that keeps them all in
// memory, for the writers of formats that need the whole field at once.
//
// Readers report their own failures on standard error and return false; a
// consumer that returns false stops the reader, which then returns false
// without a message of its own (the consumer has reported why).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvidan::num {

// What an attribute's values are, which decides what a centroid of several
// points carries: a measure (height, intensity, time) as the mean, a code or
// a flag (a LAS classification, return number, point source...) as the value
// most of the points share, ties to the smallest.
enum class AttributeKind {
  measure,
  code,
  // a code when every value present is a whole number, else a measure: a
  // text's column, which declares no type
  wholeIsCode,
};

struct SourceInfo {
  // The names of the numeric attributes of every point, in the order of the
  // values that point() passes: "z" for heights, then the source's own names
  // ("intensity", "classification", "gps_time", a text column's header...).
  std::vector<std::string> attributes;
  // The kind of each attribute, in the same order; an attribute past its
  // end is a measure.
  std::vector<AttributeKind> kinds;
  std::string crsWkt;         // the coordinate reference system as WKT; empty when unknown
  std::int64_t count = -1;    // the number of points, or -1 when not known in advance
};

// The kind of attribute `a` of `info`. Inline: the GIS library, loaded at
// run time, uses it without the program's symbols.
inline AttributeKind kindOf(const SourceInfo& info, std::size_t a) {
  return a < info.kinds.size() ? info.kinds[a] : AttributeKind::measure;
}

class PointConsumer {
 public:
  virtual ~PointConsumer() = default;
  // Called once, before the first point.
  virtual bool begin(const SourceInfo& info) = 0;
  // `attributes` holds one value per name of SourceInfo::attributes (NaN
  // where the source has none for this point).
  virtual bool point(double x, double y, std::span<const double> attributes) = 0;
};

// Every point of a source in memory: column-wise, values[a][i] being attribute
// a of point i. Memory failure throws std::bad_alloc, which orvidan-num's main
// reports as a lack of memory.
class PointTable final : public PointConsumer {
 public:
  bool begin(const SourceInfo& info) override;
  bool point(double x, double y, std::span<const double> attributes) override;

  SourceInfo info;
  std::vector<double> xs;
  std::vector<double> ys;
  std::vector<std::vector<double>> values;
};

}  // namespace orvidan::num

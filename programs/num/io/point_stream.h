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
#include <string_view>
#include <vector>

#include "text_column.h"

namespace orvidan::num {

// What an attribute's values are, which decides what a centroid of several
// points carries: a measure (height, intensity, time) as the mean, a code or
// a flag (a LAS classification, return number, point source...) or a text as
// the value most of the points share, ties to the smallest (for texts in the
// order of their bytes).
enum class AttributeKind {
  measure,
  code,
  // a text's column, which declares no type: a text once a value is not a
  // number; else a code when every value present is a whole number, else a
  // measure
  untyped,
  // a text a point (a GIS String field, a text's column of words)
  text,
};

struct SourceInfo {
  // The names of the attributes of every point, in the order of the values
  // that point() passes: "z" for heights, then the source's own names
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
  // `attributes` holds one number per name of SourceInfo::attributes (NaN
  // where the source has none for this point, and for a text attribute).
  // `texts` is empty for a source without texts, else it holds one text per
  // name: a text attribute's value, empty for none; for an untyped
  // attribute, empty while its value is the number, else the value as it
  // is written, which is no number (or follows one that was not).
  virtual bool point(double x, double y, std::span<const double> attributes,
                     std::span<const std::string_view> texts = {}) = 0;
};

// Every point of a source in memory: column-wise, values[a][i] being the
// number attribute a of point i, texts[a].text(i) the text of a text
// attribute. An untyped attribute becomes a text attribute (its kind in
// info text) with the first text point() passes for it: the numbers before
// it become their shortest texts (number_text.h), "007" read as 7 giving
// "7". Memory failure throws std::bad_alloc, which orvidan-num's main
// reports as a lack of memory.
class PointTable final : public PointConsumer {
 public:
  // Takes the source's attributes; info.kinds gets one kind a name.
  bool begin(const SourceInfo& info) override;
  bool point(double x, double y, std::span<const double> attributes,
             std::span<const std::string_view> texts = {}) override;

  bool isText(std::size_t a) const { return kindOf(info, a) == AttributeKind::text; }
  // Adds an attribute without values (the table's columns are filled by the
  // caller).
  void addAttribute(std::string name, AttributeKind kind);
  // The names of the text attributes, as "a, b", empty for none.
  std::string textNames() const;

  SourceInfo info;
  std::vector<double> xs;
  std::vector<double> ys;
  // One column an attribute in each: a number attribute's values (its
  // TextColumn empty), a text attribute's texts (its values empty).
  std::vector<std::vector<double>> values;
  std::vector<TextColumn> texts;

 private:
  void becomeText(std::size_t a);
};

// Notes that the target `shown` in `format` ("LAS", "bodovy soubor") leaves
// out the text attributes of `table`, naming them; nothing when it has none.
void noteTextsLeftOut(const PointTable& table, const char* shown, const char* format);

}  // namespace orvidan::num

/*
 * Keeps a streamed field in memory as columns and turns a column of numbers into one of texts when
 * the stream calls for it. begin() sets up a number column and a text column for each attribute;
 * point() then appends to just one of the two, chosen by info.kinds, so the column in use stays as
 * long as xs and ys. becomeText() moves an untyped column over in mid-stream without breaking that
 * equality.
 */
#include "point_stream.h"

#include <array>
#include <cmath>

#include "messages.h"
#include "number_text.h"

namespace orvidan::num {

bool PointTable::begin(const SourceInfo& sourceInfo) {
  info = sourceInfo;
  // Missing kinds are filled in because point() and becomeText() index info.kinds directly,
  // without the bounds check of kindOf().
  info.kinds.resize(info.attributes.size(), AttributeKind::measure);
  xs.clear();
  ys.clear();
  values.assign(info.attributes.size(), {});
  texts.assign(info.attributes.size(), {});
  if (info.count > 0) {
    const auto count = static_cast<std::size_t>(info.count);
    xs.reserve(count);
    ys.reserve(count);
    for (std::size_t a = 0; a < values.size(); ++a) {
      if (isText(a)) {
        texts[a].reserve(count);
      } else {
        values[a].reserve(count);
      }
    }
  }
  return true;
}

bool PointTable::point(double x, double y, std::span<const double> attributes,
                       std::span<const std::string_view> pointTexts) {
  xs.push_back(x);
  ys.push_back(y);
  std::array<char, kNumberTextCapacity + 1> number{};
  for (std::size_t a = 0; a < values.size(); ++a) {
    const std::string_view text = pointTexts.empty() ? std::string_view() : pointTexts[a];
    // The change comes before this point is stored, so only earlier values are converted: after 7
    // and 12, "A3" leaves the texts "7", "12", "A3".
    if (!text.empty() && info.kinds[a] == AttributeKind::untyped) becomeText(a);
    if (!isText(a)) {
      values[a].push_back(attributes[a]);
    } else if (text.empty() && !std::isnan(attributes[a])) {
      // A number of a column that holds texts, as its shortest text.
      texts[a].push(
          {number.data(), static_cast<std::size_t>(formatNumber(attributes[a], number.data()))});
    } else {
      texts[a].push(text);
    }
  }
  return true;
}

void PointTable::becomeText(std::size_t a) {
  TextColumn column;
  // The capacity rather than the size, so that room reserved in begin() for the announced count
  // carries over.
  column.reserve(values[a].capacity());
  std::array<char, kNumberTextCapacity + 1> number{};
  for (const double value : values[a]) {
    if (std::isnan(value)) {
      column.pushCode(TextColumn::kNoText);
    } else {
      column.push({number.data(), static_cast<std::size_t>(formatNumber(value, number.data()))});
    }
  }
  texts[a] = std::move(column);
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<double>().swap(values[a]);
  info.kinds[a] = AttributeKind::text;
}

void PointTable::addAttribute(std::string name, AttributeKind kind) {
  // Without this filling, a new kind could land at the wrong index: with three names and one kind
  // it would become the second attribute's.
  info.kinds.resize(info.attributes.size(), AttributeKind::measure);
  info.attributes.push_back(std::move(name));
  info.kinds.push_back(kind);
  values.emplace_back();
  texts.emplace_back();
}

std::string PointTable::textNames() const {
  std::string names;
  for (std::size_t a = 0; a < info.attributes.size(); ++a) {
    if (isText(a)) names.append(names.empty() ? "" : ", ").append(info.attributes[a]);
  }
  return names;
}

void noteTextsLeftOut(const PointTable& table, const char* shown, const char* format) {
  const std::string names = table.textNames();
  if (names.empty()) return;
  reportNote("soubor '%s': %s neuchova texty, vynechany jsou atributy: %s", shown, format,
             names.c_str());
}

}  // namespace orvidan::num

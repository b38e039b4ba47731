#include "point_stream.h"

namespace orvidan::num {

bool PointTable::begin(const SourceInfo& sourceInfo) {
  info = sourceInfo;
  xs.clear();
  ys.clear();
  values.assign(info.attributes.size(), {});
  if (info.count > 0) {
    xs.reserve(static_cast<std::size_t>(info.count));
    ys.reserve(static_cast<std::size_t>(info.count));
    for (auto& column : values) column.reserve(static_cast<std::size_t>(info.count));
  }
  return true;
}

bool PointTable::point(double x, double y, std::span<const double> attributes) {
  xs.push_back(x);
  ys.push_back(y);
  for (std::size_t a = 0; a < values.size(); ++a) values[a].push_back(attributes[a]);
  return true;
}

}  // namespace orvidan::num

/*
 * Formats points one by one into a line buffer on the stack and hands each finished line to the
 * sink, ending at the first write that fails.
 */
#include "points_text.h"

#include <array>

#include "number_text.h"
#include "progress.h"

namespace orvidan::num {

bool writePointsText(const PointList& points, ByteSink& sink) {
  // Two numbers of full capacity, one blank and one line feed.
  std::array<char, 2 * kNumberTextCapacity + 2> line{};
  Progress& progress = commandProgress();
  std::int64_t done = 0;
  for (const PlanarPoint& point : points) {
    progress.update("zapis", done++, points.count);
    int length = formatNumber(point.x, line.data());
    line[static_cast<std::size_t>(length++)] = ' ';
    length += formatNumber(point.y, line.data() + length);
    line[static_cast<std::size_t>(length++)] = '\n';
    if (!sink.write(std::string_view(line.data(), static_cast<std::size_t>(length)))) return false;
  }
  return true;
}

}  // namespace orvidan::num

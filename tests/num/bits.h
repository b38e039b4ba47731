// Test helpers that compare doubles bit for bit, so that -0.0 differs from 0.0
// and a NaN equals itself, and that turn PointLists into plain vectors.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "planar_point.h"

namespace orvidan::num::testing {

using Bits = std::pair<std::uint64_t, std::uint64_t>;

inline Bits bitsOf(double x, double y) {
  return {std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(y)};
}

inline std::vector<Bits> bitsOf(const PointList& points) {
  std::vector<Bits> bits;
  for (const PlanarPoint& point : points) bits.push_back(bitsOf(point.x, point.y));
  return bits;
}

inline std::vector<Bits> bitsOf(const std::vector<std::pair<double, double>>& points) {
  std::vector<Bits> bits;
  for (const auto& [x, y] : points) bits.push_back(bitsOf(x, y));
  return bits;
}

// A PointList holding `points`.
inline PointList pointListOf(const std::vector<std::pair<double, double>>& points) {
  PointList list;
  if (!list.slots.allocate(static_cast<std::int64_t>(points.size()))) return list;
  for (const auto& [x, y] : points) list.slots[list.count++] = PlanarPoint{x, y};
  return list;
}

}  // namespace orvidan::num::testing

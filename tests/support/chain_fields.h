// Random fields of a few clusters and scattered points, the kind that makes
// many chains and islets, for the tests of the library's sweep.
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "program_run.h"

namespace orvidan::testing {

// `points` points, a third scattered over [0, 100]^2 and the rest in ten
// clusters along Y = 50; with `nonFinite`, now and then an extra point with a
// NaN or infinite coordinate, anywhere in file order. The same seed gives the
// same field.
inline std::vector<Point> chainField(std::uint64_t seed, int points, bool nonFinite = false) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Point> field;
  for (int i = 0; i < points; ++i) {
    if (i % 3 == 0) {
      field.emplace_back(100 * unit(random), 100 * unit(random));
    } else {
      const double cx = static_cast<double>(random() % 10) * 10;
      field.emplace_back(cx + unit(random), 50 + 5 * unit(random));
    }
    if (nonFinite && random() % 97 == 0) {
      const double bad[] = {kNan, kInf, -kInf};
      field.emplace_back(random() % 2 ? bad[random() % 3] : 10 * unit(random),
                         random() % 2 ? bad[random() % 3] : 10 * unit(random));
    }
  }
  return field;
}

}  // namespace orvidan::testing

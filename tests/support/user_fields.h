// Test support: random fields shaped like users' surveys, each with a radius
// of a few points a gather: short segments at every angle, long survey lines
// across the whole field, swaths of dense parallel strips with gaps between
// them, tracks along Y, and clusters in a scattered background. The same seed
// gives the same field.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "program_run.h"

namespace orvidan::testing {

struct UserField {
  std::string name;
  std::vector<Point> points;
  double rd = 0.0;
  double cyd = 0.0;
};

class UserFieldMaker {
 public:
  explicit UserFieldMaker(std::uint64_t seed) : random_(seed) {}

  double unit() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }
  double normal() { return gauss_(random_); }

  // Segments of 50 to 500 points, a metre long or two, at random angles in
  // a square of a kilometre.
  UserField segments(int points) {
    UserField f{"segments", {}, 0.0, 0.5};
    while (static_cast<int>(f.points.size()) < points) {
      const double x = 1000 * unit();
      const double y = 1000 * unit();
      const double angle = 6.2831853 * unit();
      const double length = 1 + unit();
      const int count = 50 + static_cast<int>(450 * unit());
      for (int k = 0; k < count && static_cast<int>(f.points.size()) < points; ++k) {
        const double along = length * unit();
        f.points.emplace_back(x + along * std::cos(angle) + 0.002 * normal(),
                              y + along * std::sin(angle) + 0.002 * normal());
      }
    }
    f.rd = 0.01;
    return f;
  }

  // A few survey lines across the whole width, gently curved and tilted:
  // a chain can follow one from end to end.
  UserField longLines(int points) {
    UserField f{"long lines", {}, 0.0, 1.0};
    const int lines = 3 + static_cast<int>(4 * unit());
    for (int i = 0; i < points; ++i) {
      const int line = static_cast<int>(random_() % static_cast<std::uint64_t>(lines));
      const double x = 5000 * unit();
      const double y = 300.0 * line + 0.01 * x + 20 * std::sin(x / 700 + line) + 0.05 * normal();
      f.points.emplace_back(x, y);
    }
    f.rd = 5000.0 * 4 / (points / lines);
    return f;
  }

  // Dense parallel strips along X, each 40 m wide, with gaps of 10 m.
  UserField swaths(int points) {
    UserField f{"swaths", {}, 0.0, 0.2};
    const int strips = 12;
    for (int i = 0; i < points; ++i) {
      const int strip = static_cast<int>(random_() % strips);
      f.points.emplace_back(2000 * unit(), 50.0 * strip + 40 * unit());
    }
    f.rd = std::sqrt(6.0 * f.cyd * 2000 * 40 * strips / (3.14159 * points));
    return f;
  }

  // Tracks along Y, a few apart in X, each a narrow band of points.
  UserField tracks(int points) {
    UserField f{"tracks", {}, 0.0, 1.0};
    const int count = 9;
    for (int i = 0; i < points; ++i) {
      const int track = static_cast<int>(random_() % count);
      f.points.emplace_back(10.0 * track + 0.3 * normal(), 3000 * unit());
    }
    f.rd = 3000.0 * count * 4 / points;
    return f;
  }

  // Tight clusters of a few hundred points in a sparse background.
  UserField clusters(int points) {
    UserField f{"clusters", {}, 0.0, 0.5};
    while (static_cast<int>(f.points.size()) < points) {
      if (unit() < 0.2) {
        f.points.emplace_back(1000 * unit(), 1000 * unit());
        continue;
      }
      const double x = 1000 * unit();
      const double y = 1000 * unit();
      const int count = 100 + static_cast<int>(400 * unit());
      for (int k = 0; k < count && static_cast<int>(f.points.size()) < points; ++k) {
        f.points.emplace_back(x + 0.5 * normal(), y + 0.5 * normal());
      }
    }
    f.rd = 0.15;
    return f;
  }

 private:
  std::mt19937_64 random_;
  std::normal_distribution<double> gauss_;
};

// One field of each shape, of `points` points, from seeds derived from `seed`.
inline std::vector<UserField> userFields(std::uint64_t seed, int points) {
  std::vector<UserField> fields;
  fields.push_back(UserFieldMaker(seed).segments(points));
  fields.push_back(UserFieldMaker(seed + 1).longLines(points));
  fields.push_back(UserFieldMaker(seed + 2).swaths(points));
  fields.push_back(UserFieldMaker(seed + 3).tracks(points));
  fields.push_back(UserFieldMaker(seed + 4).clusters(points));
  for (UserField& field : fields) field.name += " " + std::to_string(seed);
  return fields;
}

}  // namespace orvidan::testing

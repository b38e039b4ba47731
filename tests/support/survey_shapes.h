// Test support: fields shaped like the bench set's, of 70,000 to 90,000
// points, more than 2^16 so that the index is built on several threads and
// the strips choose themselves: short segments dense in a few bands of Y
// with long lines across them all (shorelines), swaths of beams across ship
// lines, tracks of single points with gaps, and clusters. Each lies in a few
// hundred box heights of Y. The same field for the same shape and seed.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "program_run.h"

namespace orvidan::testing {

// A field and the settings it is traced with.
struct SurveyField {
  std::vector<Point> points;
  double rd = 0.0;
  double cyd = 0.0;
};

class SurveyMaker {
 public:
  explicit SurveyMaker(std::uint64_t seed) : random_(seed) {}

  SurveyField shorelines() {
    SurveyField f;
    f.rd = 0.01;
    f.cyd = 1.0;
    const std::int64_t n = kLeast + below(kMore);
    const double bands[] = {5.0, 12.0, 15.0, 21.0, 26.0};
    // Long lines first: a few walks across the whole height.
    for (int line = 0; line < 2; ++line) {
      walk(f, 20.0 * unit(), 0.0, 0.0, 1.0, 0.004, 4000, 0.0, 30.0);
    }
    while (static_cast<std::int64_t>(f.points.size()) < n) {
      const double y = bands[below(5)] + 3.0 * (unit() - 0.5);
      const double heading = 6.283185307179586 * unit();
      walk(f, 20.0 * unit(), y, std::cos(heading), std::sin(heading), 0.004, 5 + below(300), 0.0,
           30.0);
    }
    return f;
  }
  SurveyField swaths() {
    SurveyField f;
    f.rd = 3.0;
    f.cyd = 1.0;
    const std::int64_t n = kLeast + below(kMore);
    for (std::int64_t line = 0; static_cast<std::int64_t>(f.points.size()) < n; ++line) {
      // Lines of pings 2 apart, 40 beams across 60, a little off north,
      // each beside the last and farther north.
      const double x0 = 37.0 * static_cast<double>(line);
      const double y0 = 700.0 * static_cast<double>(line);
      for (std::int64_t ping = 0; ping < 300; ++ping) {
        const double along = 2.0 * static_cast<double>(ping) + 0.2 * unit();
        const double cx = x0 + 0.15 * along + 3.0 * std::sin(along / 80.0);
        for (std::int64_t beam = 0; beam < 40; ++beam) {
          const double across = 60.0 * (static_cast<double>(beam) / 39.0 - 0.5);
          f.points.emplace_back(cx + across + 0.2 * unit(), y0 + along - 0.15 * across);
        }
      }
    }
    return f;
  }
  SurveyField tracks() {
    SurveyField f;
    f.rd = 1.0;
    f.cyd = 1.0;
    const std::int64_t n = kLeast + below(kMore);
    while (static_cast<std::int64_t>(f.points.size()) < n) {
      // A block of legs 80 long and 6 apart, flown back and forth, at a
      // heading of its own; now and then the fix is lost for a while.
      const double bx = 2000.0 * unit();
      const double by = 2000.0 * unit();
      const double heading = 6.283185307179586 * unit();
      const double c = std::cos(heading);
      const double s = std::sin(heading);
      for (int leg = 0; leg < 12; ++leg) {
        for (std::int64_t step = 0; step < 320; ++step) {
          if (chance(0.002)) step += 20 + below(100);
          const double along = 0.25 * static_cast<double>(leg % 2 == 0 ? step : 319 - step);
          const double across = 6.0 * leg + 0.02 * unit();
          f.points.emplace_back(bx + along * c - across * s, by + along * s + across * c);
        }
      }
    }
    return f;
  }
  SurveyField clusters() {
    SurveyField f;
    f.cyd = 0.2;
    const std::int64_t n = kLeast + below(kMore);
    std::vector<Point> centres;
    for (int k = 0; k < 60; ++k) centres.emplace_back(unit(), unit());
    for (std::int64_t i = 0; i < n; ++i) {
      const Point& c = centres[static_cast<std::size_t>(below(60))];
      f.points.emplace_back(c.first + 0.02 * (unit() - 0.5), c.second + 0.02 * (unit() - 0.5));
    }
    f.rd = std::sqrt(60 * 0.0004 * 8 * f.cyd / (3.14159 * static_cast<double>(n)));
    return f;
  }

 private:
  static constexpr std::int64_t kLeast = 70000;
  static constexpr std::int64_t kMore = 20000;

  // A walk of `steps` points from (x, y) heading (dx, dy), turning a little
  // each step, kept within [low, high] in Y.
  void walk(SurveyField& f, double x, double y, double dx, double dy, double step,
            std::int64_t steps, double low, double high) {
    for (std::int64_t k = 0; k < steps && y >= low && y <= high; ++k) {
      f.points.emplace_back(x, y);
      const double turn = 0.3 * (unit() - 0.5);
      const double nx = dx * std::cos(turn) - dy * std::sin(turn);
      dy = dx * std::sin(turn) + dy * std::cos(turn);
      dx = nx;
      x += step * dx;
      y += step * dy;
    }
  }

  double unit() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }
  std::int64_t below(std::int64_t n) {
    return static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(n));
  }
  bool chance(double p) { return unit() < p; }

  std::mt19937_64 random_;
};

inline const char* const kSurveyShapes[] = {"shorelines", "swaths", "tracks with gaps", "clusters"};

// The field of shape `shape` (an index of kSurveyShapes) from `seed`.
inline SurveyField surveyField(std::size_t shape, std::uint64_t seed) {
  SurveyMaker maker(seed);
  switch (shape) {
    case 0: return maker.shorelines();
    case 1: return maker.swaths();
    case 2: return maker.tracks();
    default: return maker.clusters();
  }
}

}  // namespace orvidan::testing

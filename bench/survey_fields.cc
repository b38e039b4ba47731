#include "survey_fields.h"

#include <cmath>

namespace orvidan::bench {
namespace {

// UTM-like origin of both surveys, in metres.
constexpr double kEasting = 500000.0;
constexpr double kNorthing = 5200000.0;

// Swaths: parallel lines 12 km long, 200 m apart (a fifth of each swath
// overlaps the next), run in turn north and south, ten degrees off north.
constexpr std::int64_t kBeams = 128;
constexpr double kSwathWidth = 240.0;
constexpr double kPingSpacing = 2.0;
constexpr std::int64_t kPingsPerLine = 6000;
constexpr double kLineSpacing = 200.0;
constexpr double kLineHeading = 0.17453292519943295;  // ten degrees, in radians

// Tracks: blocks of 40 legs 400 m long and 15 m apart, flown back and
// forth, each block at a heading of its own somewhere in a square of 20 km;
// a fix is lost now and then for 20 to 200 m.
constexpr double kStep = 0.25;
constexpr std::int64_t kStepsPerLeg = 1600;
constexpr std::int64_t kLegsPerBlock = 40;
constexpr double kLegSpacing = 15.0;
constexpr double kSurveyArea = 20000.0;
constexpr std::uint64_t kGapOneIn = 4000;

}  // namespace

SurveyWalk::SurveyWalk(SurveyShape shape, std::uint64_t seed) : shape_(shape), random_(seed) {}

double SurveyWalk::unit() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }

void SurveyWalk::next(double& x, double& y) {
  if (shape_ == SurveyShape::kSwaths) {
    nextSwathPoint(x, y);
  } else {
    nextTrackPoint(x, y);
  }
}

void SurveyWalk::nextSwathPoint(double& x, double& y) {
  const double alongX = std::sin(kLineHeading);
  const double alongY = std::cos(kLineHeading);
  if (beam_ == 0) {
    // A new ping: the ship's place on its line, wandering a few metres off
    // it, the line run north on even lines and south on odd ones.
    const std::int64_t ping = line_ % 2 == 0 ? ping_ : kPingsPerLine - 1 - ping_;
    const double along = kPingSpacing * static_cast<double>(ping) + 0.2 * (unit() - 0.5);
    const double off = 5.0 * std::sin(static_cast<double>(ping) / 40.0) + 0.5 * (unit() - 0.5);
    const double across = kLineSpacing * static_cast<double>(line_) + off;
    pingX_ = kEasting + along * alongX + across * alongY;
    pingY_ = kNorthing + along * alongY - across * alongX;
  }
  // Beams spread evenly across the swath, each a little off its place.
  const double across =
      kSwathWidth * (static_cast<double>(beam_) / (kBeams - 1) - 0.5) + 0.3 * (unit() - 0.5);
  x = pingX_ + across * alongY;
  y = pingY_ - across * alongX;
  if (++beam_ == kBeams) {
    beam_ = 0;
    if (++ping_ == kPingsPerLine) {
      ping_ = 0;
      ++line_;
    }
  }
}

void SurveyWalk::nextTrackPoint(double& x, double& y) {
  for (;;) {
    if (block_ < 0 || leg_ == kLegsPerBlock) {
      ++block_;
      leg_ = 0;
      step_ = 0;
      blockX_ = kEasting + kSurveyArea * unit();
      blockY_ = kNorthing + kSurveyArea * unit();
      const double heading = 6.283185307179586 * unit();
      cosine_ = std::cos(heading);
      sine_ = std::sin(heading);
    }
    // A lost fix skips 80 to 800 steps, to the end of the leg at most.
    if (random_() % kGapOneIn == 0) step_ += 80 + static_cast<std::int64_t>(random_() % 721);
    if (step_ >= kStepsPerLeg) {
      step_ = 0;
      ++leg_;
      continue;
    }
    // Legs flown back and forth; the fix wanders a few centimetres.
    const std::int64_t step = leg_ % 2 == 0 ? step_ : kStepsPerLeg - 1 - step_;
    const double along = kStep * static_cast<double>(step) + 0.05 * (unit() - 0.5);
    const double across = kLegSpacing * static_cast<double>(leg_) + 0.05 * (unit() - 0.5);
    x = blockX_ + along * cosine_ - across * sine_;
    y = blockY_ + along * sine_ + across * cosine_;
    ++step_;
    return;
  }
}

}  // namespace orvidan::bench

// Survey-like point fields for the bench set, in the order an instrument
// records them: multibeam swaths (a ship's lines of pings, each a row of
// beams across the track) and drone tracks (lawnmower legs of single
// points, with gaps where the fix was lost). Both are in metres, placed as
// UTM coordinates would be, and the same for the same size and seed
// wherever the C library's sine and cosine are the same.
//
// A SurveyWalk is one thread's: next() gives the points one at a time.
#pragma once

#include <cstdint>
#include <random>

namespace orvidan::bench {

enum class SurveyShape {
  kSwaths,  // lines of 128 beams across 240 m, a ping every 2 m
  kTracks,  // legs of a point every 25 cm, with gaps
};

class SurveyWalk {
 public:
  SurveyWalk(SurveyShape shape, std::uint64_t seed);
  // The next point of the survey.
  void next(double& x, double& y);

 private:
  void nextSwathPoint(double& x, double& y);
  void nextTrackPoint(double& x, double& y);
  double unit();  // in [0, 1)

  SurveyShape shape_;
  std::mt19937_64 random_;
  // Swaths: the line, the ping along it and the beam across it.
  std::int64_t line_ = 0;
  std::int64_t ping_ = 0;
  std::int64_t beam_ = 0;
  double pingX_ = 0.0;
  double pingY_ = 0.0;
  // Tracks: the block of legs, its corner and heading, the leg, the step
  // along it and the steps left of a gap.
  std::int64_t block_ = -1;
  double blockX_ = 0.0;
  double blockY_ = 0.0;
  double cosine_ = 1.0;
  double sine_ = 0.0;
  std::int64_t leg_ = 0;
  std::int64_t step_ = 0;
};

}  // namespace orvidan::bench

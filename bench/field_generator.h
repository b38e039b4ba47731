// Synthetic point fields for the benchmarks: the same field for the same
// family, size and seed on every machine (integer random numbers and exact
// conversions only).
#pragma once

#include <cstdint>
#include <string>

namespace orvidan::bench {

enum class FieldFamily {
  kUniform,    // the unit square, evenly
  kClustered,  // a thousand small squares
  kLines,      // survey profiles across X
  kIdentical,  // every point at (0.5, 0.5)
  kVertical,   // X = 0.5, Y spread over [0, 1)
  kHorizontal, // Y = 0.5, X spread over [0, 1)
  kSpread,     // X and Y spread over [-1e15, 1e15)
  kUlpGrid,    // X and Y on 1e15 + k / 8, one ulp apart, k < sqrt(count)
  kOriginGrid, // the same grid at the origin: k / 8
  kSwaths,     // multibeam swaths in metres (survey_fields.h)
  kTracks,     // drone tracks in metres (survey_fields.h)
};

// Parses a family name ("uniform", "clustered", "lines", "identical",
// "vertical", "horizontal", "spread", "ulp-grid", "origin-grid", "swaths",
// "tracks"); false for anything else.
bool parseFieldFamily(const std::string& name, FieldFamily& family);

// The radius that gathers about `perGather` points of a uniform field of
// `count` points in the unit square with coefficient `cyd` (cyd > 0).
double radiusForDensity(std::int64_t count, double cyd, double perGather);

// Writes `count` points of `family` (in the unit square but for the surveys)
// to `path` as a point file. Returns -1 after a message on standard error when it cannot.
int writeField(const std::string& path, FieldFamily family, std::int64_t count,
               std::uint64_t seed);

}  // namespace orvidan::bench

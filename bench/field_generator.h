// Synthetic point fields for the benchmarks: the same field for the same
// family, size and seed on every machine (integer random numbers and exact
// conversions only).
#pragma once

#include <cstdint>
#include <string>

namespace orvidan::bench {

enum class FieldFamily { kUniform, kClustered, kLines };

// Parses "uniform", "clustered" or "lines"; false for anything else.
bool parseFieldFamily(const std::string& name, FieldFamily& family);

// The radius that gathers about `perGather` points of a uniform field of
// `count` points in the unit square with coefficient `cyd` (cyd > 0).
double radiusForDensity(std::int64_t count, double cyd, double perGather);

// Writes `count` points of `family` in the unit square to `path` as a point
// file. Returns -1 after a message on standard error when it cannot.
int writeField(const std::string& path, FieldFamily family, std::int64_t count,
               std::uint64_t seed);

}  // namespace orvidan::bench

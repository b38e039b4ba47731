/*
 * Writes synthetic point files for the benchmarks, and turns a wanted number of points per gather
 * into a radius. A name is first mapped to a family, which then decides how each point's
 * coordinates are made. One seeded generator supplies the random numbers drawn here, so their
 * order is part of the output: an extra draw shifts every later value. Points are encoded into a
 * buffer of fixed size and written a chunk at a time, so memory does not grow with the field.
 */
#include "field_generator.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "point_record.h"
#include "survey_fields.h"

namespace orvidan::bench {
namespace {

double unit(std::mt19937_64& random) {
  // The top 53 bits fit a double exactly, so scaling by 2^-53 rounds nothing and the result stays
  // in [0, 1).
  return static_cast<double>(random() >> 11) * 0x1.0p-53;
}

}  // namespace

bool parseFieldFamily(const std::string& name, FieldFamily& family) {
  if (name == "uniform") {
    family = FieldFamily::kUniform;
  } else if (name == "clustered") {
    family = FieldFamily::kClustered;
  } else if (name == "lines") {
    family = FieldFamily::kLines;
  } else if (name == "identical") {
    family = FieldFamily::kIdentical;
  } else if (name == "vertical") {
    family = FieldFamily::kVertical;
  } else if (name == "horizontal") {
    family = FieldFamily::kHorizontal;
  } else if (name == "spread") {
    family = FieldFamily::kSpread;
  } else if (name == "ulp-grid") {
    family = FieldFamily::kUlpGrid;
  } else if (name == "origin-grid") {
    family = FieldFamily::kOriginGrid;
  } else if (name == "swaths") {
    family = FieldFamily::kSwaths;
  } else if (name == "tracks") {
    family = FieldFamily::kTracks;
  } else {
    // On an unknown name, family keeps the value the caller gave it.
    return false;
  }
  return true;
}

double radiusForDensity(std::int64_t count, double cyd, double perGather) {
  // Solves pi r^2 / cyd = perGather / count for r: 10000 points, cyd 0.2 and 10 a gather give
  // sqrt(2 / 31416), about 0.008.
  return std::sqrt(perGather * cyd / (3.141592653589793 * static_cast<double>(count)));
}

int writeField(const std::string& path, FieldFamily family, std::int64_t count,
               std::uint64_t seed) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    return -1;
  }
  std::mt19937_64 random(seed);
  SurveyWalk survey(family == FieldFamily::kTracks ? SurveyShape::kTracks : SurveyShape::kSwaths,
                    seed);
  // Clusters: a thousand centres, each point within a small square of one.
  std::vector<double> centres;
  // X sits at even indices and Y after it. Drawn for every family, so the points always start 2000
  // numbers into the sequence.
  for (int c = 0; c < 2000; ++c) centres.push_back(unit(random));
  // Lines: survey profiles a thousandth of the field apart, across X.
  const std::int64_t lines = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::sqrt(static_cast<double>(count)) / 4));
  // Grids: sqrt(count) places a side, so that most points stand alone.
  const auto side = static_cast<std::uint64_t>(std::ceil(std::sqrt(static_cast<double>(count))));
  constexpr std::int64_t kChunk = 65536;
  std::vector<unsigned char> bytes(kChunk * kRecordBytes);
  bool ok = true;
  for (std::int64_t done = 0; done < count && ok; done += kChunk) {
    const std::int64_t n = std::min(kChunk, count - done);
    for (std::int64_t i = 0; i < n; ++i) {
      double x = unit(random);
      double y = unit(random);
      switch (family) {
        case FieldFamily::kUniform:
          break;
        case FieldFamily::kClustered: {
          const std::size_t c = 2 * static_cast<std::size_t>(random() % 1000);
          x = centres[c] + 0.01 * (x - 0.5);
          y = centres[c + 1] + 0.01 * (y - 0.5);
          break;
        }
        case FieldFamily::kLines: {
          const auto line = static_cast<double>(random() % static_cast<std::uint64_t>(lines));
          x = (line + 0.5 + 0.02 * (x - 0.5)) / static_cast<double>(lines);
          break;
        }
        case FieldFamily::kIdentical:
          x = y = 0.5;
          break;
        case FieldFamily::kVertical:
          x = 0.5;
          break;
        case FieldFamily::kHorizontal:
          y = 0.5;
          break;
        case FieldFamily::kSpread:
          x = 2e15 * (x - 0.5);
          y = 2e15 * (y - 0.5);
          break;
        case FieldFamily::kSwaths:
        case FieldFamily::kTracks:
          survey.next(x, y);
          break;
        case FieldFamily::kUlpGrid:
        case FieldFamily::kOriginGrid: {
          const double offset = family == FieldFamily::kUlpGrid ? 1e15 : 0.0;
          // Doubles near 1e15 are 1/8 apart, so the sum is exact.
          x = offset + static_cast<double>(random() % side) / 8;
          y = offset + static_cast<double>(random() % side) / 8;
          break;
        }
      }
      encodeRecord(x, y, bytes.data() + i * kRecordBytes);
    }
    const auto size = static_cast<std::size_t>(n * kRecordBytes);
    ok = std::fwrite(bytes.data(), 1, size, out) == size;
  }
  // fclose comes first so that the file is closed even after a short write; it also reports errors
  // in flushing buffered data.
  if (std::fclose(out) != 0 || !ok) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return -1;
  }
  return 0;
}

}  // namespace orvidan::bench

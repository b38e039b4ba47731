#include "nearest_neighbour.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <thread>
#include <vector>

#include "heap_array.h"
#include "nearest_grid.h"

namespace orvidan::num {
namespace {

// The first grid holds about this many points in a typical point's cell, and
// its searches look this many rings out; the points left, farther from all
// others, are searched again in grids of cells this many times wider.
constexpr double kNeighbourOccupancy = 3.0;
constexpr int kNeighbourRings = 2;
constexpr double kWiderCells = 3.0;
// A few samples left are searched again this many times as many rings out.
constexpr int kWiderRings = 3;

// The place, counted from 1, of quantile q among n ascending values.
std::int64_t rankOf(double q, std::int64_t n) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(q * static_cast<double>(n))));
}

// Fewer points a thread than this are not worth its start.
constexpr std::int64_t kPointsPerSearchThread = 1 << 16;

// The CPUs of the affinity mask: the searches' threads at most.
int searchThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// Searches the nearest other point of each of the `n` points `query(i)` in
// `grid` on up to `threads` threads, each a run of consecutive points: a
// point found goes to `found` (from `resolved` on), one farther than the
// rings to `left`, both in the points' order, so the arrays are the same at
// every count of threads. Only the points left take room of their own.
// REQUIRES: found has room for resolved + n entries. False when memory fails.
template <class Query>
bool searchNearest(const NearestGrid& grid, std::int64_t n, const Query& query, int threads,
                   HeapArray<double>& found, std::int64_t& resolved,
                   std::vector<PlanarPoint>& left) {
  const int parts = static_cast<int>(
      std::clamp<std::int64_t>(n / kPointsPerSearchThread, 1, threads));
  std::vector<std::int64_t> founds(static_cast<std::size_t>(parts));
  std::vector<std::vector<PlanarPoint>> lefts(static_cast<std::size_t>(parts));
  std::vector<char> failed(static_cast<std::size_t>(parts), 0);
  const auto begin = [n, parts](int t) { return n * t / parts; };
  const auto chunk = [&](int t) {
    std::int64_t foundHere = 0;
    try {
      for (std::int64_t i = begin(t); i < begin(t + 1); ++i) {
        const PlanarPoint point = query(i);
        double distance = 0.0;
        if (grid.nearestOther(point.x, point.y, kNeighbourRings, distance)) {
          found[resolved + begin(t) + foundHere++] = distance;
        } else {
          lefts[static_cast<std::size_t>(t)].push_back(point);
        }
      }
    } catch (const std::bad_alloc&) {
      failed[static_cast<std::size_t>(t)] = 1;
    }
    founds[static_cast<std::size_t>(t)] = foundHere;
  };
  {
    std::vector<std::jthread> workers;
    for (int t = 1; t < parts; ++t) workers.emplace_back([&chunk, t] { chunk(t); });
    chunk(0);
  }
  if (std::find(failed.begin(), failed.end(), 1) != failed.end()) return false;
  // Each run's results moved up behind the runs before it.
  std::int64_t foundAt = resolved;
  std::size_t leftTotal = 0;
  for (int t = 0; t < parts; ++t) {
    std::copy_n(found.data() + resolved + begin(t), founds[static_cast<std::size_t>(t)],
                found.data() + foundAt);
    foundAt += founds[static_cast<std::size_t>(t)];
    leftTotal += lefts[static_cast<std::size_t>(t)].size();
  }
  resolved = foundAt;
  try {
    left.clear();
    left.reserve(leftTotal);
    for (const std::vector<PlanarPoint>& part : lefts) left.insert(left.end(), part.begin(), part.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool measureNeighbourDistances(PointList& points, NeighbourDistances& distances,
                               Progress* progress) {
  distances = NeighbourDistances();
  // The distances do not depend on the order of the searches: the grid sorts
  // the field itself.
  NearestGrid grid;
  if (!grid.sortTuned(points, kNeighbourOccupancy)) return false;
  const std::int64_t n = grid.size();
  distances.points = n;
  if (n < 2) return true;
  const int threads = searchThreads();
  // Every point resolved in a round is nearer its neighbour than every point
  // left for the next, so the rounds stop once the 90th percentile is known.
  HeapArray<double> found;
  if (!found.allocate(n)) return false;
  std::vector<PlanarPoint> left;
  std::int64_t resolved = 0;
  if (progress != nullptr) progress->update("vzdalenosti sousedu", 0, n);
  if (!searchNearest(
          grid, n, [&grid](std::int64_t i) { return grid.at(i); },
          threads, found, resolved, left)) {
    return false;
  }
  const std::int64_t needed = rankOf(0.9, n);
  double side = grid.side();
  std::vector<PlanarPoint> queries;
  while (resolved < needed) {
    side *= kWiderCells;
    if (!grid.sortWithSide(points, side)) return false;
    if (progress != nullptr) progress->update("vzdalenosti sousedu", resolved, n);
    // The points left are the next round's queries.
    std::swap(queries, left);
    const auto asked = static_cast<std::int64_t>(queries.size());
    if (!searchNearest(
            grid, asked, [&queries](std::int64_t i) { return queries[static_cast<std::size_t>(i)]; },
            threads, found, resolved, left)) {
      return false;
    }
  }
  if (progress != nullptr) progress->finish();
  double* const begin = found.data();
  double* const end = begin + resolved;
  double* const median = begin + rankOf(0.5, n) - 1;
  double* const high = begin + needed - 1;
  std::nth_element(begin, high, end);
  std::nth_element(begin, median, high);
  distances.present = true;
  distances.smallest = *std::min_element(begin, median + 1);
  distances.median = *median;
  distances.percentile90 = *high;
  return true;
}

// Hands `samples` points of the grid, spread evenly over its order (which
// follows the cells), to `resolve` with a count of rings, which returns
// false for one whose neighbours lie beyond them. Those are tried again
// farther out: in the same grid while their searches visit fewer cells than
// the field has points, else in grids of wider cells, as in
// measureNeighbourDistances. Every answer is exact, so how far out it was
// found changes nothing. False when memory fails.
template <class Resolve>
bool resolveSamples(const PointList& points, double yScale, NearestGrid& grid,
                    std::int64_t samples, const Resolve& resolve) {
  HeapArray<PlanarPoint> left;
  if (!left.allocate(samples)) return false;
  const std::int64_t n = grid.size();
  for (std::int64_t s = 0; s < samples; ++s) {
    const std::int64_t i = static_cast<std::int64_t>(
        (static_cast<long double>(s) + 0.5L) * static_cast<long double>(n) / samples);
    left[s] = grid.at(i);
  }
  std::int64_t leftCount = samples;
  double side = grid.side();
  int rings = kNeighbourRings;
  for (;;) {
    std::int64_t stillLeft = 0;
    for (std::int64_t s = 0; s < leftCount; ++s) {
      if (!resolve(left[s], rings)) left[stillLeft++] = left[s];
    }
    leftCount = stillLeft;
    if (leftCount == 0) return true;
    const int farther = rings * kWiderRings;
    const long double cells = (2.0L * farther + 1) * (2.0L * farther + 1);
    if (static_cast<long double>(leftCount) * cells <= static_cast<long double>(n)) {
      rings = farther;
      continue;
    }
    side *= kWiderCells;
    rings = kNeighbourRings;
    if (!grid.buildWithSide(points, yScale, side)) return false;
  }
}

bool sampleMedianNeighbourDistance(const PointList& points, double& median) {
  median = -1;
  NearestGrid grid;
  if (!grid.buildTuned(points, 1.0, kNeighbourOccupancy)) return false;
  const std::int64_t n = grid.size();
  if (n < 2) return true;
  const std::int64_t samples = std::min(n, kGatherSamples);
  HeapArray<double> found;
  if (!found.allocate(samples)) return false;
  std::int64_t resolved = 0;
  const bool measured =
      resolveSamples(points, 1.0, grid, samples, [&](const PlanarPoint& p, int rings) {
    double distance = 0.0;
    if (!grid.nearestOther(p.x, p.y, rings, distance)) return false;
    found[resolved++] = distance;
    return true;
  });
  if (!measured) return false;
  double* const middle = found.data() + rankOf(0.5, samples) - 1;
  std::nth_element(found.data(), middle, found.data() + samples);
  median = *middle;
  return true;
}

bool measureGatherRadii(const PointList& points, double cyd, GatherRadii& radii) {
  radii = GatherRadii();
  radii.cyd = cyd;
  constexpr int kMost = kGatherSizes[2];
  NearestGrid grid;
  // Scaling Y by cyd turns the ellipse into a circle of radius rd.
  if (!grid.buildTuned(points, cyd, kMost + 1.0)) return false;
  const std::int64_t n = grid.size();
  if (n < kMost) return true;
  const std::int64_t samples = std::min(n, kGatherSamples);
  HeapArray<double> reach[3];
  for (HeapArray<double>& one : reach) {
    if (!one.allocate(samples)) return false;
  }
  std::int64_t resolved = 0;
  const bool measured =
      resolveSamples(points, cyd, grid, samples, [&](const PlanarPoint& p, int rings) {
    double nearest[kMost];
    if (!grid.kNearest(p.x, p.y, kMost, rings, nearest)) return false;
    for (int g = 0; g < 3; ++g) reach[g][resolved] = nearest[kGatherSizes[g] - 1];
    ++resolved;
    return true;
  });
  if (!measured) return false;
  for (int g = 0; g < 3; ++g) {
    double* const begin = reach[g].data();
    double* const median = begin + rankOf(0.5, samples) - 1;
    std::nth_element(begin, median, begin + samples);
    radii.rd[g] = *median;
  }
  radii.present = true;
  return true;
}

}  // namespace orvidan::num

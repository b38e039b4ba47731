#include "chain_sample.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "heap_array.h"
#include "word_buffer.h"

namespace orvidan {
namespace {

// The share of the gathers whose chains the reach covers.
constexpr double kReachShare = 0.8;
// The chains are sampled in this many windows spread over the X order, each
// as if every point before it were absorbed: those within kBehind rd of its
// start in X, kMostBehind of them at most, are made inactive for it.
constexpr int kWindows = 8;
constexpr double kBehind = 64.0;
constexpr std::int64_t kMostBehind = std::int64_t{1} << 16;
// A window's first chains start along its straight left edge, where the
// sweep's front is ragged: a third as many gathers again are run first and
// left out of the sample.
constexpr std::int64_t kWarmup = 3;
// A window runs this many chains at most (and a third more first), which
// only fields of chains of a gather or two reach: they are declined anyway.
constexpr std::int64_t kMostChains = 512;

struct Chain {
  double extent;
  std::int64_t gathers;
};

// The reach of the chains, each (extent, gathers) two words of `chains`;
// false when memory runs out.
bool reachOf(WordBuffer& chains, std::int64_t gathers, double& reach) {
  const std::int64_t count = chains.size() / 2;
  HeapArray<Chain> sorted;
  if (!sorted.allocate(std::max<std::int64_t>(count, 1))) return false;
  for (std::int64_t c = 0; c < count; ++c) {
    sorted[c] = Chain{std::bit_cast<double>(chains.data()[2 * c]),
                      static_cast<std::int64_t>(chains.data()[2 * c + 1])};
  }
  std::sort(sorted.data(), sorted.data() + count,
            [](const Chain& a, const Chain& b) { return a.extent < b.extent; });
  const double wanted = kReachShare * static_cast<double>(gathers);
  std::int64_t covered = 0;
  reach = 0.0;
  for (std::int64_t c = 0; c < count; ++c) {
    reach = sorted[c].extent;
    covered += sorted[c].gathers;
    if (static_cast<double>(covered) >= wanted) break;
  }
  return true;
}

// Runs chains from the leftmost active point until `gathers` gathers have
// absorbed something, or `points` points, or kMostChains chains (and a third
// more) have begun, or none is left. The chains that begin once a quarter of
// any of these is spent go into the sample; every place absorbed goes into
// `absorbed`, each chain's extent (its bits) and gathers into `chains`.
// False when memory runs out.
bool runChains(IndexedTracer& tracer, std::int64_t gathers, std::int64_t points,
               ChainSample& sample, WordBuffer& absorbed, WordBuffer& chains) {
  const double box = 2.0 * tracer.boxHalfHeight();
  std::int64_t minIndex = 0;
  std::int64_t maxIndex = 0;
  std::int64_t made = 0;
  std::int64_t taken = 0;
  std::int64_t begun = 0;
  while (made < gathers && taken < points && begun < kMostChains + kMostChains / kWarmup &&
         tracer.findExtent(minIndex, maxIndex)) {
    ++begun;
    double posX = tracer.x(minIndex);
    double posY = tracer.y(minIndex);
    double low = posY;
    double high = posY;
    std::int64_t chainGathers = 0;
    // The first quarter of any of the window's budgets is its warm-up.
    const bool counted = 4 * made >= gathers || 4 * taken >= points ||
                         4 * begun > kMostChains + kMostChains / kWarmup;
    for (;;) {
      double centroidX = 0.0;
      double centroidY = 0.0;
      const std::int64_t found = tracer.gather(posX, posY, centroidX, centroidY);
      if (found > 0 && !absorbed.reserve(found)) {
        for (std::int64_t k = 0; k < found; ++k) tracer.reactivate(tracer.gatheredPlace(k));
        return false;
      }
      for (std::int64_t k = 0; k < found; ++k) {
        absorbed.push(static_cast<std::uint64_t>(tracer.gatheredPlace(k)));
      }
      low = std::min(low, posY);
      high = std::max(high, posY);
      if (found == 0) break;
      ++chainGathers;
      ++sample.gathersRun;
      taken += found;
      if (counted) sample.points += found;
      posX = centroidX;
      posY = centroidY;
      if (++made == gathers || taken >= points) break;
    }
    if (!counted) continue;
    ++sample.chains;
    sample.gathers += chainGathers;
    if (!chains.reserve(2)) return false;
    chains.push(std::bit_cast<std::uint64_t>(high - low + box));
    chains.push(static_cast<std::uint64_t>(chainGathers));
  }
  return true;
}

}  // namespace

bool sampleChains(IndexedTracer& tracer, std::int64_t gathers, std::int64_t points,
                  ChainSample& sample) {
  sample = ChainSample{};
  WordBuffer absorbed;  // the places a window made inactive, to undo
  WordBuffer chains;
  const std::int64_t n = tracer.orderedCount();
  bool ok = true;
  for (int w = 0; w < kWindows && ok; ++w) {
    // The window's first rank, every rank below it standing for absorbed:
    // those whose X lies near enough to be gathered are made inactive, the
    // others are not counted as active.
    const std::int64_t first = n * w / kWindows;
    const double near = tracer.x(tracer.placeOfRank(first)) - kBehind * tracer.rd();
    absorbed.clear();
    for (std::int64_t rank = first - 1;
         rank >= 0 && first - rank <= kMostBehind && tracer.x(tracer.placeOfRank(rank)) >= near;
         --rank) {
      ok = ok && absorbed.reserve(1);
      if (!ok) break;
      tracer.deactivate(tracer.placeOfRank(rank));
      absorbed.push(static_cast<std::uint64_t>(tracer.placeOfRank(rank)));
    }
    tracer.resumeWith(first, first);
    const std::int64_t share = gathers * (w + 1) / kWindows - gathers * w / kWindows;
    const std::int64_t pointShare = points * (w + 1) / kWindows - points * w / kWindows;
    const auto start = std::chrono::steady_clock::now();
    ok = ok && runChains(tracer, share + share / kWarmup, pointShare + pointShare / kWarmup, sample,
                         absorbed, chains);
    sample.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::int64_t k = 0; k < absorbed.size(); ++k) {
      tracer.reactivate(static_cast<std::int64_t>(absorbed.data()[k]));
    }
  }
  tracer.resumeWith(0, 0);
  return ok && reachOf(chains, sample.gathers, sample.reach);
}

}  // namespace orvidan

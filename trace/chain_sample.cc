#include "chain_sample.h"

#include <algorithm>
#include <bit>
#include <chrono>

#include "heap_array.h"
#include "word_buffer.h"

namespace orvidan {
namespace {

// The share of the gathers whose chains the reach covers.
constexpr double kReachShare = 0.9;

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

}  // namespace

bool sampleChains(IndexedTracer& tracer, std::int64_t gathers, ChainSample& sample) {
  sample = ChainSample{};
  WordBuffer absorbed;  // every place absorbed, to undo
  WordBuffer chains;    // each chain's extent (its bits) and gathers
  bool ok = true;
  std::int64_t minIndex = 0;
  std::int64_t maxIndex = 0;
  const double box = 2.0 * tracer.boxHalfHeight();
  const auto start = std::chrono::steady_clock::now();
  while (ok && sample.gathers < gathers && tracer.findExtent(minIndex, maxIndex)) {
    double posX = tracer.x(minIndex);
    double posY = tracer.y(minIndex);
    double low = posY;
    double high = posY;
    std::int64_t chainGathers = 0;
    ++sample.chains;
    for (;;) {
      double centroidX = 0.0;
      double centroidY = 0.0;
      const std::int64_t found = tracer.gather(posX, posY, centroidX, centroidY);
      if (found > 0 && !absorbed.reserve(found)) {
        for (std::int64_t k = 0; k < found; ++k) tracer.reactivate(tracer.gatheredPlace(k));
        ok = false;
      }
      for (std::int64_t k = 0; ok && k < found; ++k) {
        absorbed.push(static_cast<std::uint64_t>(tracer.gatheredPlace(k)));
      }
      low = std::min(low, posY);
      high = std::max(high, posY);
      if (found == 0 || !ok) break;
      ++chainGathers;
      sample.points += found;
      posX = centroidX;
      posY = centroidY;
      if (++sample.gathers == gathers) break;
    }
    if (ok && chains.reserve(2)) {
      chains.push(std::bit_cast<std::uint64_t>(high - low + box));
      chains.push(static_cast<std::uint64_t>(chainGathers));
    } else {
      ok = false;
    }
  }
  sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (std::int64_t k = 0; k < absorbed.size(); ++k) {
    tracer.reactivate(static_cast<std::int64_t>(absorbed.data()[k]));
  }
  tracer.resumeWith(0, 0);
  return ok && reachOf(chains, sample.gathers, sample.reach);
}

}  // namespace orvidan

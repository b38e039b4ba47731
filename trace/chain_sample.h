// ChainSample: what the field's chains really do, measured before the
// parallel sweep is planned: the sweep's first chains are run on the tracer
// from the leftmost point, as the sequential sweep runs them, and undone.
// Their points and their reach in Y decide whether the strips can pay and how
// tall they must be; an estimate from the field's density, as if its points
// were spread evenly, misses both on fields of lines and tracks.
//
// Runs on the calling thread alone, on a tracer no other thread uses.
#pragma once

#include <cstdint>

#include "indexed_tracer.h"

namespace orvidan {

struct ChainSample {
  std::int64_t chains = 0;   // begun, the last one perhaps cut short
  std::int64_t gathers = 0;  // that absorbed something
  std::int64_t points = 0;   // absorbed
  // The height in Y, from the lowest box to the highest, that the chains
  // holding nine in ten of the gathers keep within.
  double reach = 0.0;
  double seconds = 0.0;  // taken by the chains, undoing them aside
};

// Runs chains until `gathers` gathers have absorbed something, or no point
// is left, then leaves the tracer as it was: every point active, its extent
// search from the start. False when memory runs out (the tracer is then
// restored too).
// REQUIRES: the tracer was just built, every point active and every
// coordinate finite.
[[nodiscard]] bool sampleChains(IndexedTracer& tracer, std::int64_t gathers, ChainSample& sample);

}  // namespace orvidan

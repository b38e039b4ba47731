// ChainSample: what the field's chains really do, measured before the
// parallel sweep is planned: chains are run on the tracer and undone, in
// windows spread over the X order, each from its leftmost point as if every
// point before it were absorbed, as the sequential sweep would run them
// there (the first window runs the sweep's first chains exactly).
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
  std::int64_t chains = 0;   // counted, the last of a window perhaps cut short
  std::int64_t gathers = 0;  // of those chains that absorbed something
  std::int64_t points = 0;   // they absorbed
  // The height in Y, from the lowest box to the highest, that the chains
  // holding four in five of the gathers keep within.
  double reach = 0.0;
  // Every gather run that absorbed something, counted or not, and the time
  // they took, undoing them aside.
  std::int64_t gathersRun = 0;
  double seconds = 0.0;
};

// Samples chains until `gathers` gathers in all have absorbed something, or
// `points` points, or no point is left, then leaves the tracer as it was: every point active,
// its extent search from the start. False when memory runs out (the tracer is then
// restored too).
// REQUIRES: the tracer was just built, every point active and every
// coordinate finite.
[[nodiscard]] bool sampleChains(IndexedTracer& tracer, std::int64_t gathers, std::int64_t points,
                                ChainSample& sample);

}  // namespace orvidan

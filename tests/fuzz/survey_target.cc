// Fuzz target: the sweep on fields of the bench set's shapes (survey_shapes.h:
// shorelines, swaths, tracks with gaps, clusters), beyond 2^16 points so that
// the index's build and the sweep in strips run in parallel. Too large for the
// reference tracer and the model of the sweep target, each field is traced by
// the indexed tracer with its index built on 4 threads and in strips as they
// choose themselves on 4 threads, which must agree (the differential test runs
// such fields against the reference at every count).
//
// Input layout: byte 0 the shape, the next eight the seed, the next the
// radius as a multiple of the shape's, 1/8 to 8.
#include <cmath>
#include <cstring>
#include <iterator>

#include "fuzz_target.h"
#include "indexed_tracer.h"
#include "survey_shapes.h"
#include "sweep_checks.h"
#include "worker_threads.h"

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  std::uint64_t seed = 0;
  std::memcpy(&seed, data + 1, sizeof seed);
  orvidan::testing::SurveyField survey = orvidan::testing::surveyField(
      data[0] % std::size(orvidan::testing::kSurveyShapes), seed);
  orvidan::fuzz::Field field;
  field.rd = survey.rd * std::ldexp(1.0 + (data[9] & 15), (data[9] >> 4) % 3 - 3);
  field.cyd = survey.cyd;
  for (const orvidan::testing::Point& p : survey.points) {
    field.xs.push_back(p.first);
    field.ys.push_back(p.second);
  }
  static orvidan::WorkerTeam four(4);
  const orvidan::fuzz::Trace indexed =
      orvidan::fuzz::programTrace<orvidan::IndexedTracer>(field, nullptr, &four);
  orvidan::fuzz::expectStripsAgree(field, four, 0, indexed);
  return 0;
}

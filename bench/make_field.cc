// make_field: writes a synthetic point field for benchmarking.
//
// Usage: make_field uniform|clustered|lines|identical|vertical|horizontal|spread|ulp-grid|origin-grid|swaths|tracks COUNT OUTPUT.num [SEED]
// Prints the radius that gathers about ten points at cyd 0.2.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "field_generator.h"

int main(int argc, char** argv) {
  orvidan::bench::FieldFamily family{};
  if (argc < 4 || argc > 5 || !orvidan::bench::parseFieldFamily(argv[1], family)) {
    std::fprintf(stderr, "usage: make_field uniform|clustered|lines|identical|vertical|horizontal|spread|ulp-grid|origin-grid|swaths|tracks COUNT OUTPUT.num [SEED]\n");
    return 1;
  }
  const long long count = std::atoll(argv[2]);
  const unsigned long long seed = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1;
  if (orvidan::bench::writeField(argv[3], family, count, seed) != 0) return 1;
  std::printf("%.17g\n", orvidan::bench::radiusForDensity(count, 0.2, 10));
  return 0;
}

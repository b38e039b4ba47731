// A fuzz target is one plain function that runs a piece of the program on one
// input of arbitrary bytes and checks what it did. It returns 0 when every
// property held. When one does not, requireThat names it on standard error and
// aborts, so that libFuzzer keeps the input as a finding and a replay of that
// input fails the test suite.
//
// Each target defines fuzzOne in a file of its own; it is linked both into a
// libFuzzer binary (libfuzzer_entry.cc) and into a replay test (replay_test.cc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int fuzzOne(const std::uint8_t* data, std::size_t size);

namespace orvidan::fuzz {

inline void requireThat(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

}  // namespace orvidan::fuzz

// The libFuzzer entry point of every fuzz target: hands each input to fuzzOne.
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzzOne(data, size);
}

// Replays a fuzz target's seed corpus and its kept findings without libFuzzer:
// every file of the two folders goes through fuzzOne once (names starting
// with a dot, such as .keep, are not inputs). A broken property
// aborts the test binary after the file's name has been printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz_target.h"

namespace {

std::vector<std::filesystem::path> inputsIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const bool hidden = entry.path().filename().string().starts_with('.');
    if (entry.is_regular_file() && !hidden) files.push_back(entry.path());
  }
  return files;
}

int replayFolder(const std::filesystem::path& folder) {
  int replayed = 0;
  for (const auto& file : inputsIn(folder)) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    std::fprintf(stderr, "replaying %s\n", file.c_str());
    EXPECT_EQ(fuzzOne(bytes.data(), bytes.size()), 0) << file;
    ++replayed;
  }
  return replayed;
}

TEST(FuzzReplay, SeedCorpusPasses) { EXPECT_GT(replayFolder(ORVIDAN_FUZZ_CORPUS), 0); }

TEST(FuzzReplay, KeptFindingsPass) { replayFolder(ORVIDAN_FUZZ_REGRESSIONS); }

}  // namespace

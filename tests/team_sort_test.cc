// sortOnTeam against std::sort: runs of every shape, too short for the team
// and long enough, on teams of one, two and seven threads; the order is
// total, so the two must agree element for element. Run under
// ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "team_sort.h"
#include "worker_threads.h"

namespace orvidan {
namespace {

struct Element {
  double key;
  std::uint32_t id;
  bool operator==(const Element&) const = default;
};

bool less(const Element& a, const Element& b) {
  return a.key != b.key ? a.key < b.key : a.id < b.id;
}

std::vector<Element> run(const std::string& shape, std::int64_t size) {
  std::mt19937_64 random(static_cast<std::uint64_t>(size) * 31 + shape.size());
  std::vector<Element> elements;
  for (std::int64_t i = 0; i < size; ++i) {
    const auto id = static_cast<std::uint32_t>(random());
    double key = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    if (shape == "ascending") key = static_cast<double>(i);
    if (shape == "descending") key = static_cast<double>(size - i);
    if (shape == "one key") key = 0.25;
    if (shape == "three keys") key = static_cast<double>(random() % 3);
    elements.push_back({key, id});
  }
  return elements;
}

TEST(ParallelSort, GivesTheOrderOfStdSort) {
  for (const int threads : {1, 2, 7}) {
    WorkerTeam team(threads);
    const std::int64_t shortest = 64 * team.size();
    for (const std::string shape : {"random", "ascending", "descending", "one key", "three keys"}) {
      for (const std::int64_t size : {std::int64_t{0}, std::int64_t{1}, shortest - 1, shortest,
                                      std::int64_t{100003}}) {
        SCOPED_TRACE(shape + ", " + std::to_string(size) + " elements, " +
                     std::to_string(team.size()) + " threads");
        std::vector<Element> want = run(shape, size);
        std::vector<Element> got = want;
        std::sort(want.begin(), want.end(), less);
        ASSERT_TRUE(sortOnTeam(got.data(), got.data() + got.size(), less, team));
        EXPECT_TRUE(got == want);
      }
    }
  }
}

}  // namespace
}  // namespace orvidan

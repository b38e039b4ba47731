// StripRanks against plain lists: strips of every spacing (ranks next to
// each other, at each end of the two-byte form's reach, far apart, shares of
// the team that leave a strip empty), filled on teams of one, two and seven
// threads. Every strip must read back as its plain list, and seek() must land
// where std::lower_bound does, around every checkpoint too, and read on from
// there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "strip_ranks.h"
#include "worker_threads.h"

namespace orvidan {
namespace {

struct Field {
  std::string name;
  std::int64_t ranks;
  std::int64_t strips;
  std::function<std::int64_t(std::int64_t)> strip;
};

std::vector<Field> fields() {
  std::vector<std::uint64_t> random(300000);
  std::mt19937_64 engine(7);
  for (std::uint64_t& s : random) s = engine();
  return {
      {"one strip", 1000, 1, [](std::int64_t) { return 0; }},
      {"strips in turn", 100000, 3, [](std::int64_t r) { return r % 3; }},
      {"240 apart", 100000, 240, [](std::int64_t r) { return r % 240; }},
      {"241 apart", 100000, 241, [](std::int64_t r) { return r % 241; }},
      {"4080 apart", 100000, 4080, [](std::int64_t r) { return r % 4080; }},
      {"4081 apart", 100000, 4081, [](std::int64_t r) { return r % 4081; }},
      {"runs of 1000", 100000, 4, [](std::int64_t r) { return (r / 1000) % 4; }},
      {"a strip left empty", 5000, 3, [](std::int64_t r) { return r < 2500 ? 0 : 2; }},
      {"uniform in 49", 300000, 49, [random](std::int64_t r) { return random[r] % 49; }},
      {"uniform in 112", 300000, 112, [random](std::int64_t r) { return random[r] % 112; }},
  };
}

TEST(StripRanks, ReadBackAsPlainListsAndSeekAsLowerBound) {
  for (const int threads : {1, 2, 7}) {
    WorkerTeam team(threads);
    for (const Field& field : fields()) {
      SCOPED_TRACE(field.name + ", " + std::to_string(threads) + " threads");
      std::vector<std::vector<std::uint64_t>> lists(static_cast<std::size_t>(field.strips));
      for (std::int64_t r = 0; r < field.ranks; ++r) {
        lists[static_cast<std::size_t>(field.strip(r))].push_back(static_cast<std::uint64_t>(r));
      }
      StripRanks ranks;
      ASSERT_TRUE(ranks.fill(team, field.ranks, field.strips, field.strip));
      for (std::int64_t s = 0; s < field.strips; ++s) {
        const std::vector<std::uint64_t>& list = lists[static_cast<std::size_t>(s)];
        std::vector<std::uint64_t> read;
        for (StripRanks::Cursor c = ranks.begin(s); !c.done(); ranks.next(c))
          read.push_back(c.rank);
        ASSERT_EQ(read, list) << "strip " << s;
        std::vector<std::uint64_t> targets = {0, static_cast<std::uint64_t>(field.ranks)};
        for (std::size_t k = 0; k < list.size(); k += 97) {
          targets.insert(targets.end(), {list[k], list[k] + 1, list[k] - 1});
        }
        for (std::size_t k = 256; k < list.size(); k += 256) {
          targets.insert(targets.end(), {list[k], list[k] - 1, list[k - 1] + 1});
        }
        for (const std::uint64_t target : targets) {
          // The sought cursor, and the two ranks after it.
          auto expected = std::lower_bound(list.begin(), list.end(), target);
          StripRanks::Cursor found = ranks.seek(s, target);
          for (int step = 0; step < 3 && expected != list.end(); ++step, ++expected) {
            ASSERT_FALSE(found.done()) << "strip " << s << " at " << target;
            ASSERT_EQ(found.rank, *expected) << "strip " << s << " at " << target;
            ranks.next(found);
          }
          if (expected == list.end()) {
            ASSERT_TRUE(found.done()) << "strip " << s << " at " << target;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvidan

// ChainLog between a producer and a consumer thread, as a strip's worker and
// the replay use it: every record read back whole and in order, across
// blocks, records larger than a block and blocks handed back for reuse.
#include "chain_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace orvidan {
namespace {

// Record k: its length, then k and words derived from k and their place.
std::vector<std::uint64_t> recordOf(std::uint64_t k, std::int64_t length) {
  std::vector<std::uint64_t> words(static_cast<std::size_t>(length));
  words[0] = static_cast<std::uint64_t>(length);
  for (std::int64_t w = 1; w < length; ++w) {
    words[static_cast<std::size_t>(w)] = k * 1000003 + static_cast<std::uint64_t>(w);
  }
  return words;
}

// Lengths of a few words mostly, a block's worth now and then and beyond a
// block once in a while, so records end exactly at a block's end too.
std::int64_t lengthOf(std::uint64_t k) {
  if (k % 997 == 0) return ChainLog::kBlockWords + 1 + static_cast<std::int64_t>(k % 300);
  if (k % 89 == 0) return ChainLog::kBlockWords;
  return 1 + static_cast<std::int64_t>((k * 7) % 40);
}

TEST(ChainLog, AConsumerReadsEveryRecordWholeAndInOrderWhileTheProducerWrites) {
  constexpr std::uint64_t kRecords = 60000;
  for (const std::int64_t aheadBlocks : {2, 1000000}) {
    ChainLog log;
    ASSERT_TRUE(log.start());
    std::atomic<bool> failed{false};
    std::int64_t waits = 0;
    std::thread producer([&] {
      for (std::uint64_t k = 0; k < kRecords; ++k) {
        // A producer far ahead waits, as a strip's worker does.
        while (log.behind(aheadBlocks)) {
          ++waits;
          std::this_thread::yield();
        }
        const std::vector<std::uint64_t> words = recordOf(k, lengthOf(k));
        if (!log.append(words.data(), static_cast<std::int64_t>(words.size()))) {
          failed = true;
          return;
        }
      }
    });
    std::uint64_t k = 0;
    while (k < kRecords && !failed) {
      const std::uint64_t* record = log.peek();
      if (record == nullptr) {
        std::this_thread::yield();
        continue;
      }
      const std::vector<std::uint64_t> expected = recordOf(k, lengthOf(k));
      ASSERT_EQ(record[0], expected[0]) << "record " << k;
      for (std::size_t w = 1; w < expected.size(); ++w) {
        ASSERT_EQ(record[w], expected[w]) << "record " << k << ", word " << w;
      }
      log.consume(static_cast<std::int64_t>(expected.size()));
      ++k;
    }
    producer.join();
    ASSERT_FALSE(failed);
    EXPECT_EQ(k, kRecords);
    EXPECT_EQ(log.peek(), nullptr) << "nothing beyond the records written";
    EXPECT_FALSE(log.behind(1)) << "every block read was handed back";
    if (aheadBlocks == 2) {
      EXPECT_GT(waits, 0) << "the producer never had to wait";
    }
  }
}

// behind() counts the blocks the consumer has yet to read, and drops as it
// reads them.
TEST(ChainLog, BehindCountsTheBlocksNotYetRead) {
  ChainLog log;
  ASSERT_TRUE(log.start());
  const std::vector<std::uint64_t> words = recordOf(1, ChainLog::kBlockWords);
  for (int b = 0; b < 5; ++b) ASSERT_TRUE(log.append(words.data(), ChainLog::kBlockWords));
  EXPECT_TRUE(log.behind(4));
  EXPECT_FALSE(log.behind(5));
  for (int b = 0; b < 5; ++b) {
    const std::uint64_t* record = log.peek();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record[ChainLog::kBlockWords - 1], words.back());
    log.consume(ChainLog::kBlockWords);
  }
  EXPECT_EQ(log.peek(), nullptr);
  EXPECT_FALSE(log.behind(1)) << "the blocks read went back";
  EXPECT_TRUE(log.behind(0)) << "the last block stays in the log";
}

}  // namespace
}  // namespace orvidan

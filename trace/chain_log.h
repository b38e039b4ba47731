// ChainLog: one strip's log of the parallel sweep, the chains its worker ran
// (records of chain_record.h), in the order it ran them, for the replay.
//
// One producer (the strip's worker) appends whole records; one consumer (the
// replay on the sweep's calling thread) reads them in the same order. A
// record is visible to the consumer once append() returns, and its words stay
// put until the consumer consumes them. Blocks are linked as they fill; once
// read, a block of the usual size goes back to the producer for its next one,
// so a log holds what the replay has yet to read and a block or so more.
// Freed instead, a block would go to the malloc arena of the worker that made
// it, which keeps what it gets. start() and the destructor run while neither
// end is in use.
#pragma once

#include <atomic>
#include <cstdint>

#include "heap_array.h"

namespace orvidan {

class ChainLog {
 public:
  // Words of a log block, 8 KiB; a record longer than that gets a block of
  // its own. Blocks are small because what the logs and the workers' malloc
  // arenas hold grows with their size, and larger ones gain no time.
  static constexpr std::int64_t kBlockWords = std::int64_t{1} << 10;

  ChainLog() = default;
  ChainLog(const ChainLog&) = delete;
  ChainLog& operator=(const ChainLog&) = delete;
  ~ChainLog();

  // The first block; false when memory runs out.
  [[nodiscard]] bool start();

  // The producer: appends a whole record of n words and makes it visible;
  // false, having appended nothing, when memory runs out.
  [[nodiscard]] bool append(const std::uint64_t* words, std::int64_t n);

  // The consumer: the first word of the oldest record not yet consumed, or
  // nullptr when every record written so far is consumed.
  const std::uint64_t* peek();
  // REQUIRES: `words` words of the record peek() gave.
  void consume(std::int64_t words) { read_ += words; }

  // The producer: whether the replay has yet to read more than `blocks`
  // blocks of the log.
  bool behind(std::int64_t blocks) const {
    return blocksMade_ - blocksFreed_.load(std::memory_order_acquire) > blocks;
  }

 private:
  struct Block {
    std::atomic<Block*> next{nullptr};
    std::atomic<std::int64_t> committed{0};
    std::int64_t capacity = 0;
    HeapArray<std::uint64_t> words;
  };
  // The consumer: gives a block it has read back to the producer, or frees
  // it when it is larger than usual. The blocks handed back form a stack
  // that only the consumer pushes and only the producer pops, so a block
  // popped cannot come back while the pop is under way.
  void handBack(Block* block);
  // The producer: a block handed back, emptied, or nullptr.
  Block* reuse();
  static Block* newBlock(std::int64_t words);

  // The consumer's end, what it tells the producer, and the producer's end,
  // each on its own cache line: the producer asks behind() before every
  // chain, and on the consumer's line blocksFreed_ would be fetched again
  // after every record read.
  alignas(64) Block* head_ = nullptr;
  std::int64_t read_ = 0;
  alignas(64) std::atomic<std::int64_t> blocksFreed_{0};
  std::atomic<Block*> spare_{nullptr};
  alignas(64) Block* tail_ = nullptr;
  std::int64_t used_ = 0;
  std::int64_t blocksMade_ = 1;
};

}  // namespace orvidan

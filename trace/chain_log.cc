/*
 * Passes records from one thread to another through linked blocks without a lock. append copies
 * the words first and then publishes them with a release store, to committed or, for a new block,
 * to next; peek loads the same fields with acquire. Blocks read to their end go through handBack
 * onto a stack, from which reuse takes them for append.
 */
#include "chain_log.h"

#include <algorithm>
#include <new>
#include <utility>

namespace orvidan {

ChainLog::~ChainLog() {
  while (head_ != nullptr) delete std::exchange(head_, head_->next.load());
  Block* spare = spare_.load();
  while (spare != nullptr) delete std::exchange(spare, spare->next.load());
}

bool ChainLog::start() {
  head_ = tail_ = newBlock(kBlockWords);
  return head_ != nullptr;
}

bool ChainLog::append(const std::uint64_t* words, std::int64_t n) {
  if (used_ + n <= tail_->capacity) {
    std::copy(words, words + n, tail_->words.data() + used_);
    used_ += n;
    tail_->committed.store(used_, std::memory_order_release);
    return true;
  }
  // A record is never split. With 1000 of 1024 words used, one of 30 goes whole to the next block,
  // and the last 24 words stay unused.
  Block* block = n <= kBlockWords ? reuse() : nullptr;
  if (block == nullptr) block = newBlock(std::max(kBlockWords, n));
  if (block == nullptr) return false;
  std::copy(words, words + n, block->words.data());
  // Relaxed is enough, because the consumer reaches this block only through the release store to
  // next below. It also replaces the count a reused block still carries.
  block->committed.store(n, std::memory_order_relaxed);
  tail_->next.store(block, std::memory_order_release);
  tail_ = block;
  ++blocksMade_;
  used_ = n;
  return true;
}

const std::uint64_t* ChainLog::peek() {
  for (;;) {
    if (read_ < head_->committed.load(std::memory_order_acquire)) {
      return head_->words.data() + read_;
    }
    Block* next = head_->next.load(std::memory_order_acquire);
    if (next == nullptr) return nullptr;
    // Everything the block got was committed before the link.
    if (read_ < head_->committed.load(std::memory_order_acquire)) continue;
    handBack(std::exchange(head_, next));
    // Counts blocks left behind, whether deleted or handed back, as behind() subtracts it from
    // blocksMade_.
    blocksFreed_.fetch_add(1, std::memory_order_release);
    read_ = 0;
  }
}

void ChainLog::handBack(Block* block) {
  if (block->capacity != kBlockWords) {
    delete block;
    return;
  }
  Block* top = spare_.load(std::memory_order_relaxed);
  do {
    // A failed exchange loads the current top into `top`, so the link is set anew in each round.
    block->next.store(top, std::memory_order_relaxed);
  } while (!spare_.compare_exchange_weak(top, block, std::memory_order_release,
                                         std::memory_order_relaxed));
}

ChainLog::Block* ChainLog::reuse() {
  Block* top = spare_.load(std::memory_order_acquire);
  while (top != nullptr &&
         !spare_.compare_exchange_weak(top, top->next.load(std::memory_order_relaxed),
                                       std::memory_order_acquire)) {
  }
  // Without this, peek would follow the old stack link as if it were the log's next block.
  if (top != nullptr) top->next.store(nullptr, std::memory_order_relaxed);
  return top;
}

ChainLog::Block* ChainLog::newBlock(std::int64_t words) {
  Block* block = new (std::nothrow) Block;
  if (block == nullptr) return nullptr;
  if (!block->words.allocate(words)) {
    delete block;
    return nullptr;
  }
  block->capacity = words;
  return block;
}

}  // namespace orvidan

#include "text_column.h"

#include <algorithm>
#include <functional>
#include <new>

namespace orvidan::num {
namespace {

constexpr std::size_t kFirstSlots = 64;

std::size_t hashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }

}  // namespace

std::uint32_t TextColumn::intern(std::string_view text) {
  // The table is kept at most half full, a power of two in size.
  if (2 * (starts_.size() + 1) > slots_.size()) {
    rehash(std::max(kFirstSlots, 2 * slots_.size()));
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hashOf(text) & mask;; at = (at + 1) & mask) {
    const std::uint32_t code = slots_[at];
    if (code == kNoText) {
      // The last number is kNoText's: a column holds fewer words.
      if (starts_.size() >= kNoText) throw std::bad_alloc();
      const auto added = static_cast<std::uint32_t>(starts_.size());
      starts_.push_back(bytes_.size());
      bytes_.insert(bytes_.end(), text.begin(), text.end());
      slots_[at] = added;
      return added;
    }
    if (word(code) == text) return code;
  }
}

void TextColumn::rehash(std::size_t slots) {
  std::vector<std::uint32_t> fresh(slots, kNoText);
  const std::size_t mask = slots - 1;
  for (std::uint32_t code = 0; code < words(); ++code) {
    std::size_t at = hashOf(word(code)) & mask;
    while (fresh[at] != kNoText) at = (at + 1) & mask;
    fresh[at] = code;
  }
  slots_ = std::move(fresh);
}

}  // namespace orvidan::num

// TextColumn: one attribute's texts, a text a point, each distinct text held
// once. A point holds the 32-bit number of its text among the column's words
// (kNoText when it has none), so a column of a few thousand names over
// millions of points takes about four bytes a point.
//
// The column owns its words and numbers. A text that push() or intern()
// takes is copied; the views that text() and word() return live until the
// column next grows. Memory failure throws std::bad_alloc, as the point
// tables' vectors do. The readers are inline: the GIS library, loaded at run
// time, reads columns without the program's symbols.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvidan::num {

class TextColumn {
 public:
  static constexpr std::uint32_t kNoText = 0xFFFFFFFFu;

  // Adds a point with `text`; an empty text is no value.
  void push(std::string_view text) { codes_.push_back(text.empty() ? kNoText : intern(text)); }
  // Adds a point with the word `code` (or kNoText) of this column.
  void pushCode(std::uint32_t code) { codes_.push_back(code); }
  // The number of `text` among the words, added when new. Not empty.
  std::uint32_t intern(std::string_view text);
  void reserve(std::size_t points) { codes_.reserve(points); }

  std::size_t size() const { return codes_.size(); }
  std::uint32_t code(std::size_t point) const { return codes_[point]; }
  std::uint32_t words() const { return static_cast<std::uint32_t>(starts_.size()); }
  std::string_view word(std::uint32_t code) const {
    const std::uint64_t start = starts_[code];
    const std::uint64_t end = code + 1 < starts_.size() ? starts_[code + 1] : bytes_.size();
    return {bytes_.data() + start, static_cast<std::size_t>(end - start)};
  }
  // The text of `point`, empty when it has none.
  std::string_view text(std::size_t point) const {
    return codes_[point] == kNoText ? std::string_view() : word(codes_[point]);
  }
  // The bytes of the longest word, 0 for none.
  std::size_t longestWord() const {
    std::size_t longest = 0;
    for (std::uint32_t code = 0; code < words(); ++code) {
      if (word(code).size() > longest) longest = word(code).size();
    }
    return longest;
  }

 private:
  void rehash(std::size_t slots);

  std::vector<std::uint32_t> codes_;   // per point
  std::vector<char> bytes_;            // every word, one after another
  std::vector<std::uint64_t> starts_;  // where each word starts in bytes_
  std::vector<std::uint32_t> slots_;   // open addressing: a word's number, or kNoText
};

}  // namespace orvidan::num

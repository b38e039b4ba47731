/*
 * Copies text into a message byte by byte, so a multibyte UTF-8 character becomes several question
 * marks and uses up as much of the limit.
 */
#include "shown_text.h"

namespace orvidan::num {

void appendShown(std::string& to, std::string_view text, std::size_t limit, bool cut) {
  std::size_t used = 0;
  for (; used < text.size() && used < limit; ++used) {
    const auto byte = static_cast<unsigned char>(text[used]);
    to.push_back(byte >= 0x20 && byte < 0x7f ? static_cast<char>(byte) : '?');
  }
  if (cut || used < text.size()) to += "...";
}

}  // namespace orvidan::num

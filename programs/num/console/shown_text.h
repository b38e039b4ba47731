// Text from files (lines, header names, coordinate system names) as messages
// and summaries show it: plain ASCII, bytes outside the printable range as
// '?', cut with "..." when long.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvidan::num {

// Appends the first `limit` characters of `text` to `to`, shown so, and
// "..." when `text` is longer or `cut` says that it was cut before.
void appendShown(std::string& to, std::string_view text, std::size_t limit, bool cut = false);

}  // namespace orvidan::num

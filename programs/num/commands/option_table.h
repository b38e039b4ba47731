// The one table of orvidan-num's options: their words, whether they take an
// argument, the command each belongs to first, and their lines in the help.
// Which commands take an option is said by the commands (command_table.h).
#pragma once

#include <span>

#include "command_line.h"

namespace orvidan::num {

struct OptionSpec {
  OptionId id;
  const char* words[2];   // the long word, or the short and the long; the second may be null
  bool takesArgument;
  const char* home;       // the command it belongs to first, named first in messages
  const char* help;       // its lines in the help's list of options; null where another's cover it
};

std::span<const OptionSpec> optionTable();

}  // namespace orvidan::num

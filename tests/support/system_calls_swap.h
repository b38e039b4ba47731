// SystemCallsSwap: puts a table of system calls (usually fakes over files in
// memory) in place for as long as it lives, and the POSIX table back when it
// goes. For tests and fuzz targets on one thread; not for nesting.
#pragma once

#include "system_calls.h"

namespace orvidan::testing {

class SystemCallsSwap {
 public:
  explicit SystemCallsSwap(const SystemCalls& table) { systemCalls() = table; }
  SystemCallsSwap(const SystemCallsSwap&) = delete;
  SystemCallsSwap& operator=(const SystemCallsSwap&) = delete;
  ~SystemCallsSwap() { systemCalls() = posixSystemCalls(); }
};

}  // namespace orvidan::testing

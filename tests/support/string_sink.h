// StringSink: a ByteSink that collects everything in a string, and can be
// told to fail from a given write on.
#pragma once

#include <string>
#include <string_view>

#include "byte_sink.h"

namespace orvidan::num::testing {

class StringSink final : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    if (writesLeft == 0) return false;
    if (writesLeft > 0) --writesLeft;
    text.append(bytes);
    return true;
  }

  std::string text;
  long writesLeft = -1;  // writes that still succeed; -1: all of them
};

}  // namespace orvidan::num::testing

// ByteSink: somewhere to write bytes in order, such as an output file. Writers
// of text and pictures take one, so tests can hand them a sink in memory.
#pragma once

#include <string_view>

namespace orvidan::num {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Appends `bytes`. Returns false when this or an earlier write failed.
  virtual bool write(std::string_view bytes) = 0;
};

}  // namespace orvidan::num

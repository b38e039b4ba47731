// HeldBytes: a ByteSink that keeps everything written to it in memory, in
// blocks of 1 MiB (so that growing never copies), until it is written out:
// for results that cannot be written while their source is still being read.
// Memory failure throws std::bad_alloc, which orvidan-num's main reports.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "byte_sink.h"

namespace orvidan::num {

class HeldBytes final : public ByteSink {
 public:
  bool write(std::string_view bytes) override;

  // Writes everything held into `sink`, in order; false when it fails.
  bool writeTo(ByteSink& sink) const;

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t lastFilled_ = 0;  // bytes used of the last block
};

}  // namespace orvidan::num

// RecordWriter: a PointConsumer that writes the X and Y of each point as one
// record of a point file into a ByteSink, in chunks, leaving the attributes
// out; it keeps the source's SourceInfo (its coordinate system) for the
// caller. The sink must outlive the writer. Memory failure throws
// std::bad_alloc, which orvidan-num's main reports.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "byte_sink.h"
#include "point_record.h"
#include "point_stream.h"

namespace orvidan::num {

class RecordWriter final : public PointConsumer {
 public:
  explicit RecordWriter(ByteSink& sink);

  bool begin(const SourceInfo& info) override;
  // Returns false, stopping the reader, once the sink has failed.
  bool point(double x, double y, std::span<const double> attributes,
             std::span<const std::string_view> texts = {}) override;

  // Writes out the last chunk; false when the sink failed at any time.
  bool finish();

  std::int64_t count() const { return count_; }
  const SourceInfo& info() const { return info_; }
  bool sinkFailed() const { return sinkFailed_; }

 private:
  bool flush();

  static constexpr std::int64_t kChunkRecords = 4096;

  ByteSink& sink_;
  std::unique_ptr<RecordBlock<kChunkRecords>> chunk_;
  std::int64_t count_ = 0;
  SourceInfo info_;
  bool sinkFailed_ = false;
};

}  // namespace orvidan::num

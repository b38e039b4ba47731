/*
 * Gathers points in one reused chunk of records, which goes to the sink when it is full and once
 * more at finish.
 */
#include "record_writer.h"

namespace orvidan::num {

RecordWriter::RecordWriter(ByteSink& sink)
    : sink_(sink), chunk_(std::make_unique<RecordBlock<kChunkRecords>>()) {}

bool RecordWriter::begin(const SourceInfo& info) {
  info_ = info;
  return true;
}

bool RecordWriter::point(double x, double y, std::span<const double>,
                         std::span<const std::string_view>) {
  chunk_->add(x, y);
  ++count_;
  return !chunk_->full() || flush();
}

bool RecordWriter::finish() { return flush(); }

// A failed write is remembered and nothing is sent after it. The chunk is cleared even then, so
// the next add finds room.
bool RecordWriter::flush() {
  if (!sinkFailed_ && !chunk_->empty() &&
      !sink_.write(std::string_view(reinterpret_cast<const char*>(chunk_->bytes()),
                                    static_cast<std::size_t>(chunk_->byteCount())))) {
    sinkFailed_ = true;
  }
  chunk_->clear();
  return !sinkFailed_;
}

}  // namespace orvidan::num

/*
 * Packs points into a chunk of 4096 records and passes it to the sink when full. finish() must
 * follow the last point, since a partly filled chunk leaves only then. Attribute values are
 * dropped.
 */
#include "record_writer.h"

#include "point_record.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kRecord = static_cast<std::size_t>(kRecordBytes);
constexpr std::size_t kChunkRecords = 4096;

}  // namespace

RecordWriter::RecordWriter(ByteSink& sink) : sink_(sink), chunk_(kChunkRecords * kRecord) {}

bool RecordWriter::begin(const SourceInfo& info) {
  info_ = info;
  return true;
}

bool RecordWriter::point(double x, double y, std::span<const double>) {
  encodeRecord(x, y, chunk_.data() + filled_);
  filled_ += kRecord;
  ++count_;
  return filled_ < chunk_.size() || flush();
}

bool RecordWriter::finish() { return flush(); }

bool RecordWriter::flush() {
  if (!sinkFailed_ && filled_ > 0 &&
      !sink_.write(std::string_view(reinterpret_cast<const char*>(chunk_.data()), filled_))) {
    sinkFailed_ = true;
  }
  // Reset even after a failure: later points still need room in the chunk, though nothing more
  // reaches the sink.
  filled_ = 0;
  return !sinkFailed_;
}

}  // namespace orvidan::num

#include "record_writer.h"

#include <algorithm>
#include <cstring>

#include "point_record.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kRecord = static_cast<std::size_t>(kRecordBytes);
constexpr std::size_t kChunkRecords = 4096;
constexpr std::size_t kHeldBlockBytes = std::size_t{1} << 20;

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
  filled_ = 0;
  return !sinkFailed_;
}

bool HeldBytes::write(std::string_view bytes) {
  while (!bytes.empty()) {
    if (blocks_.empty() || lastFilled_ == kHeldBlockBytes) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kHeldBlockBytes));
      lastFilled_ = 0;
    }
    const std::size_t taken = std::min(bytes.size(), kHeldBlockBytes - lastFilled_);
    std::memcpy(blocks_.back().get() + lastFilled_, bytes.data(), taken);
    lastFilled_ += taken;
    bytes.remove_prefix(taken);
  }
  return true;
}

bool HeldBytes::writeTo(ByteSink& sink) const {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const std::size_t used = i + 1 == blocks_.size() ? lastFilled_ : kHeldBlockBytes;
    if (!sink.write(std::string_view(blocks_[i].get(), used))) return false;
  }
  return true;
}

}  // namespace orvidan::num

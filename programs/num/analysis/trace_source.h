// TraceSource: the points of a trace held in files that the trace reads
// again, not in memory: their X and Y as the 16-byte records of a point file
// (the source point file itself, or a temporary copy of a streamed source)
// and each attribute's values, a double a point, in a temporary file of its
// own. The library traces straight from the records (tracePointFile), and
// the centroids' means and the untraced points are read from the files
// afterwards, a block at a time.
//
// The temporary files have no name in any folder (base/unnamed_file.h): they
// go into $TMPDIR, else /tmp, else the folder given, and nothing is left of
// them however the command ends. Failures are reported on standard error.
//
// Ownership: the source owns every descriptor it holds. Single-threaded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "heap_array.h"
#include "point_stream.h"
#include "system_calls.h"
#include "unnamed_file.h"

namespace orvidan::num {

class TraceSource final : public PointConsumer {
 public:
  // `shown` names the source in messages; `folder` is the last folder for
  // its temporary files.
  TraceSource(std::string shown, std::string folder);

  // The `points` whole records of a regular point file open on `file`,
  // without attributes, described by `info`.
  void takeRecords(FileDescriptor file, std::int64_t points, const SourceInfo& info);

  // As a consumer, the points of a streamed source go into temporary files.
  // REQUIRES: the source's attributes are numbers (a LAS file, a point file
  // on a pipe); it passes no texts.
  bool begin(const SourceInfo& info) override;
  bool point(double x, double y, std::span<const double> attributes,
             std::span<const std::string_view> texts = {}) override;
  // Writes out what a streamed source left buffered; false after reporting.
  bool finish();

  // The source's description; its count is the number of points.
  const SourceInfo& info() const { return info_; }
  std::string& crsWkt() { return info_.crsWkt; }
  std::int64_t size() const { return info_.count; }
  const std::string& shown() const { return shown_; }
  const std::string& folder() const { return folder_; }
  // The descriptor of the points' records.
  int records() const { return file_.isOpen() ? file_.get() : copy_.descriptor(); }

  // Reads the records of points [first, first + count) into `to`; false
  // after reporting.
  bool readRecords(std::int64_t first, std::int64_t count, unsigned char* to) const;
  // Reads attribute `a` of points [first, first + count) into `to`; false
  // after reporting.
  bool readAttribute(std::size_t a, std::int64_t first, std::int64_t count, double* to) const;

 private:
  // The points a streamed source buffers before it writes them out.
  static constexpr std::int64_t kBlockPoints = 4096;

  bool flush();
  bool failed(const char* what);

  std::string shown_;
  std::string folder_;
  SourceInfo info_;
  FileDescriptor file_;  // the source's own records
  UnnamedFile copy_;     // or a streamed source's
  std::vector<UnnamedFile> attributes_;
  HeapArray<unsigned char> records_;  // the block being filled
  HeapArray<double> values_;          // kBlockPoints values an attribute
  std::int64_t buffered_ = 0;
  std::int64_t stored_ = 0;
};

}  // namespace orvidan::num

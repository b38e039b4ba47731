// orvidan::CentroidFile: a sink that keeps the centroids of a trace in a
// temporary file that no folder names (O_TMPFILE), instead of in memory.
// While the index takes its memory the centroids take none; once the trace
// is done they are read back, in record order, into arrays of exactly their
// size. Nothing is left behind, whatever ends the process.
//
// The file goes into $TMPDIR, else /tmp, else the folder given, the first
// that takes it on a disk. Writes are buffered, 64 KiB at a time.
//
// Ownership: the sink owns its file and closes it when it goes away. Thread
// safety: a plain value; the trace calls it on the calling thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "orvidan/status.h"
#include "orvidan/trace.h"

namespace orvidan {

class CentroidFile final : public CentroidSink {
 public:
  CentroidFile();
  CentroidFile(const CentroidFile&) = delete;
  CentroidFile& operator=(const CentroidFile&) = delete;
  ~CentroidFile() override;

  // Makes the file; Status::cannotCreate when no folder takes it.
  Status create(const char* folder = nullptr);

  // Keeps the centroid; false, which stops the trace, when it cannot be
  // written (a full disk): status() then tells.
  bool centroid(const Centroid& centroid) override;

  // Status::cannotWrite after a write failed, else Status::ok.
  Status status() const;
  // The centroids kept.
  std::int64_t size() const;

  // Reads the centroids [first, first + count) into `to`, in record order.
  // Status::cannotRead when they cannot be read back.
  // REQUIRES: first and count within size().
  Status read(std::int64_t first, std::int64_t count, Centroid* to);

 private:
  struct File;
  std::unique_ptr<File> file_;
};

}  // namespace orvidan

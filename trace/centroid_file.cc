/*
 * Stores a growing sequence of Centroid records in an unnamed temporary file, gathering them in
 * memory and writing a block at a time. create must succeed before centroid takes records; read
 * first writes out what is still buffered, so it can reach the newest ones.
 */
#include "orvidan/centroid_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "heap_array.h"
#include "unnamed_file.h"

namespace orvidan {
namespace {

// As many whole records as fit in 64 KiB, rounded down.
constexpr std::int64_t kBufferRecords = 65536 / sizeof(Centroid);
constexpr auto kRecordBytes = static_cast<std::int64_t>(sizeof(Centroid));

}  // namespace

struct CentroidFile::File {
  UnnamedFile file;
  HeapArray<Centroid> buffer;
  std::int64_t buffered = 0;
  std::int64_t written = 0;  // records in the file
  bool failed = false;

  // Appends the buffer behind the records already in the file. Once failed is set it is never
  // cleared, and the short circuit keeps later calls from writing.
  bool flush() {
    failed =
        failed || !file.writeAt(buffer.data(), buffered * kRecordBytes, written * kRecordBytes);
    written += buffered;
    buffered = 0;
    return !failed;
  }
};

CentroidFile::CentroidFile() = default;
CentroidFile::~CentroidFile() = default;

Status CentroidFile::create(const char* folder) {
  auto file = std::make_unique<File>();
  const std::vector<std::string> folders = temporaryFolders(folder != nullptr ? folder : "");
  if (!file->file.create(folders, 0)) return Status::cannotCreate;
  if (!file->buffer.allocate(kBufferRecords)) return Status::noMemory;
  // Set only when both steps have succeeded, so a failed create leaves an earlier file in place.
  file_ = std::move(file);
  return Status::ok;
}

bool CentroidFile::centroid(const Centroid& centroid) {
  if (file_ == nullptr || file_->failed) return false;
  file_->buffer[file_->buffered++] = centroid;
  // Only the record that fills the buffer causes a write, so a full disk shows up late, not at the
  // record it first affects.
  return file_->buffered < kBufferRecords || file_->flush();
}

Status CentroidFile::status() const {
  return file_ != nullptr && file_->failed ? Status::cannotWrite : Status::ok;
}

std::int64_t CentroidFile::size() const {
  return file_ == nullptr ? 0 : file_->written + file_->buffered;
}

Status CentroidFile::read(std::int64_t first, std::int64_t count, Centroid* to) {
  if (count <= 0) return Status::ok;
  // A flush that fails here is returned as cannotRead, while status() then says cannotWrite.
  if (file_ == nullptr || (file_->buffered > 0 && !file_->flush())) return Status::cannotRead;
  return file_->file.readAt(to, count * kRecordBytes, first * kRecordBytes) ? Status::ok
                                                                            : Status::cannotRead;
}

}  // namespace orvidan

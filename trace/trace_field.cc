#include "trace_field.h"

#include <array>
#include <cstdio>

#include "load_point_set.h"
#include "point_file_writer.h"
#include "indexed_tracer.h"
#include "sweep.h"

namespace orvidan {
namespace {

// Writes the records into the output file and keeps, for every record still
// in the writer's buffer, the sweep's progress when it was made. A buffered
// write fails only later, at a flush; the run must then report what it would
// have reported had that very record's write failed at once: the sweep stopped
// there, its absorbed points and islets as at that record.
class OutputRecorder final : public SweepObserver {
 public:
  OutputRecorder(PointFileWriter& writer, const char* foc) : writer_(writer), foc_(foc) {}

  void limits(double minX, double maxX) override {
    std::printf("X-meze bodoveho pole: %f,%f\n", minX, maxX);
  }

  bool record(double x, double y, const SweepProgress& progress) override {
    progressAt_[static_cast<std::size_t>(recordsMade_ % kRing)] = progress;
    ++recordsMade_;
    return writer_.append(x, y) || reportFailure();
  }

  // Writes out what is buffered; false after reporting a failure.
  bool finish() { return writer_.finish() == 0 || reportFailure(); }

  // True when a write failed before every record made had reached the file.
  bool lostRecords() const { return failed_ && writer_.recordsStored() < recordsMade_; }
  std::int64_t recordsStored() const { return writer_.recordsStored(); }
  // The progress of the first record that did not reach the file.
  // REQUIRES: lostRecords().
  const SweepProgress& progressAtFailure() const {
    return progressAt_[static_cast<std::size_t>(writer_.recordsStored() % kRing)];
  }

 private:
  // The buffer holds at most kBufferRecords records plus the one being added.
  static constexpr std::int64_t kRing = PointFileWriter::kBufferRecords + 1;

  bool reportFailure() {
    if (!failed_) std::printf("Chyba: nelze zapsat do souboru %s\n", foc_);
    failed_ = true;
    return false;
  }

  PointFileWriter& writer_;
  const char* foc_;
  std::array<SweepProgress, kRing> progressAt_{};
  std::int64_t recordsMade_ = 0;
  bool failed_ = false;
};

}  // namespace

std::int64_t countActive(const std::int32_t* active, std::int64_t count) {
  std::int64_t sum = 0;
  for (std::int64_t i = 0; i < count; ++i) sum += active[i];
  return sum;
}

void traceField(const char* fic, const char* foc, double rd, double cyd) {
  PointSet points;
  if (loadPointSet(fic, points) < 1) return;
  // The tracer's index is memory of the load: when it cannot be had the run
  // ends like a load that could not allocate its arrays.
  IndexedTracer tracer;
  if (tracer.build(points, rd, cyd) != 0) {
    std::puts("Chyba: nelze alokovat pamet");
    return;
  }
  std::printf("Data ze souboru %s nactena\n", fic);

  PointFileWriter writer;
  if (writer.create(foc) != 0) {
    std::printf("Chyba: nelze vytvorit soubor %s\n", foc);
    return;
  }
  std::printf("Vytvoren soubor %s\n", foc);

  OutputRecorder recorder(writer, foc);
  const SweepOutcome outcome =
      sweepField(tracer, rd, cyd, recorder);
  if (!outcome.stopped) recorder.finish();

  std::int64_t untraced = countActive(points.active.data(), points.count);
  std::int64_t islets = outcome.progress.islets;
  if (recorder.lostRecords()) {
    untraced = points.count - recorder.progressAtFailure().absorbed;
    islets = recorder.progressAtFailure().islets;
  } else if (outcome.intervalLeft) {
    std::printf("Interval %f,%f nebyl zohlednen\n", outcome.intervalFrom, outcome.intervalTo);
  }
  std::printf("%li bodu nebylo zapocteno\n", static_cast<long>(untraced));
  std::printf("Zapsano %li bodu\n", static_cast<long>(recorder.recordsStored()));
  if (islets > 0) std::printf("Nalezeno %li ostruvku\n", static_cast<long>(islets));
}

}  // namespace orvidan

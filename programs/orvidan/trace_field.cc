#include "trace_field.h"

#include <cstdio>
#include <string>
#include <utility>

#include "heap_array.h"
#include "load_point_field.h"
#include "orvidan/trace.h"
#include "orvidan/trace_point_file.h"
#include "point_file_writer.h"
#include "system_calls.h"
#include "unnamed_file.h"

namespace orvidan {
namespace {

// The loader's lines: the file's size and count, or that it cannot be
// opened. Returns true when the file was opened.
bool reportOpen(const PointFileLoad& load) {
  if (load.status == Status::cannotOpen) {
    std::puts("Chyba: soubor nelze otevrit");
    return false;
  }
  std::printf("Velikost souboru: %li bytu\n", static_cast<long>(load.size));
  std::printf("Pocet bodu: %li\n\n", static_cast<long>(load.count));
  return true;
}

// The line of a failure to have or read the field; the index is memory of
// the load, so every other failure of the trace is reported as memory too.
void reportFailure(Status status) {
  std::puts(status == Status::cannotRead ? "Chyba: nelze nacist data"
                                         : "Chyba: nelze alokovat pamet");
}

// Opens the output once the index is built and writes the records into it,
// keeping, for every record still in the writer's buffer, the progress of the
// sweep when it was made. A buffered write fails only later, at a flush; the
// run must then report what it would have reported had that very record's
// write failed at once: the sweep stopped there, its absorbed points and
// islets as at that record. Its ring and the writer's buffer are on the heap:
// the program runs in a small stack. The input, still open while the index
// was read from it, is closed before the output is created, which may be the
// same file by another name.
class OutputRecorder final : public CentroidSink {
 public:
  OutputRecorder(const char* fic, const char* foc, FileDescriptor& input)
      : fic_(fic), foc_(foc), input_(input) {}

  // Closes the input, takes the memory of the ring and of the writer's
  // buffer (a failure is reported as the load's), and creates the output.
  bool begin(const TraceStart& start) override {
    input_.close();
    if (!progressAt_.allocate(kRing) || !writer_.allocate()) {
      std::puts("Chyba: nelze alokovat pamet");
      return false;
    }
    std::printf("Data ze souboru %s nactena\n", fic_);
    if (writer_.create(foc_) != Status::ok) {
      std::printf("Chyba: nelze vytvorit soubor %s\n", foc_);
      return false;
    }
    created_ = true;
    std::printf("Vytvoren soubor %s\n", foc_);
    std::printf("X-meze bodoveho pole: %f,%f\n", start.minX, start.maxX);
    return true;
  }

  bool centroid(const Centroid& c) override {
    progressAt_[recordsMade_ % kRing] = Progress{c.absorbedSoFar, c.isletsSoFar};
    ++recordsMade_;
    return writer_.append(c.x, c.y) || reportFailure();
  }

  bool created() const { return created_; }

  // Writes out what is buffered; false after reporting a failure.
  bool finish() { return writer_.finish() == Status::ok || reportFailure(); }

  // True when a write failed before every record made had reached the file.
  bool lostRecords() const { return failed_ && writer_.recordsStored() < recordsMade_; }
  std::int64_t recordsStored() const { return writer_.recordsStored(); }
  // The sweep's progress at the first record that did not reach the file.
  // REQUIRES: lostRecords().
  struct Progress {
    std::int64_t absorbedSoFar;
    std::int64_t isletsSoFar;
  };
  const Progress& firstLost() const { return progressAt_[writer_.recordsStored() % kRing]; }

 private:
  // The buffer holds at most kBufferRecords records plus the one being added.
  static constexpr std::int64_t kRing = PointFileWriter::kBufferRecords + 1;

  bool reportFailure() {
    if (!failed_) std::printf("Chyba: nelze zapsat do souboru %s\n", foc_);
    failed_ = true;
    return false;
  }

  const char* fic_;
  const char* foc_;
  FileDescriptor& input_;
  PointFileWriter writer_;
  HeapArray<Progress> progressAt_;
  std::int64_t recordsMade_ = 0;
  bool created_ = false;
  bool failed_ = false;
};

}  // namespace

// A regular input is read straight into the index, pass after pass, and
// never held as a field; any other (a pipe) is loaded whole first. Either way
// the run prints what a whole load followed by the trace would.
void traceField(const char* fic, const char* foc, double rd, double cyd) {
  PointFileInput input = openPointFile(fic);
  if (!reportOpen(input.load)) return;
  PointField field;
  if (!input.regular) {
    const Status read = readPointField(input, field);
    input.file.close();
    if (read != Status::ok) {
      reportFailure(read);
      return;
    }
  }
  if (input.load.count == 0) return;

  OutputRecorder recorder(fic, foc, input.file);
  TraceOptions options;
  options.rd = rd;
  options.cyd = cyd;
  options.threads = 0;  // every CPU the process may run on
  // An index too large for memory goes beside the output when the usual
  // temporary folders cannot take it.
  const std::string outputFolder = folderOf(foc);
  options.indexFolder = outputFolder.c_str();
  const TraceSummary summary =
      input.regular ? tracePointFile(input.file.get(), input.load.count, options, recorder)
                    : trace(std::move(field), options, recorder);
  if (summary.status != Status::ok) {
    reportFailure(summary.status);
    return;
  }
  if (!recorder.created()) return;
  if (summary.end != SweepEnd::stopped) recorder.finish();

  std::int64_t untraced = summary.untraced;
  std::int64_t islets = summary.islets;
  if (recorder.lostRecords()) {
    untraced = summary.points - recorder.firstLost().absorbedSoFar;
    islets = recorder.firstLost().isletsSoFar;
  } else if (summary.intervalLeft) {
    std::printf("Interval %f,%f nebyl zohlednen\n", summary.intervalFrom, summary.intervalTo);
  }
  std::printf("%li bodu nebylo zapocteno\n", static_cast<long>(untraced));
  std::printf("Zapsano %li bodu\n", static_cast<long>(recorder.recordsStored()));
  if (islets > 0) std::printf("Nalezeno %li ostruvku\n", static_cast<long>(islets));
}

}  // namespace orvidan

/*
 * Wraps the steps of reading an input and writing a result so that a step that fails is reported
 * in a message and comes back as false. The reporting functions return false themselves, which
 * lets a step be written as "done, or else reported". For an output file the order is openOutput,
 * prepareOutput, placeOutput, with finishOutput joining the last two; for a folder it is
 * openOutputFolder, then placeOutputFolder.
 */
#include "file_steps.h"

#include <cerrno>

#include "count_words.h"
#include "messages.h"

namespace orvidan::num {

bool readInput(const char* path, WholeInput& input) {
  int errorNumber = 0;
  const InputStatus status = readWholeInput(path, input, errorNumber);
  return status == InputStatus::ok ||
         reportInputFailure(path, status, errorNumber, input.expected, input.found);
}

bool reportInputFailure(const char* path, InputStatus status, int errorNumber,
                        std::int64_t expected, std::int64_t found) {
  const char* name = shownName(path, "standardni vstup");
  switch (status) {
    case InputStatus::ok:
      return true;
    case InputStatus::cannotOpen:
      reportError("nelze otevrit soubor '%s' (%s)", name, describeSystemError(errorNumber));
      return false;
    case InputStatus::isDirectory:
      reportError("'%s' je adresar, ne soubor", name);
      return false;
    case InputStatus::cannotRead:
      reportError("nelze cist soubor '%s' (%s)", name, describeSystemError(errorNumber));
      return false;
    case InputStatus::shrank:
      // The word for bytes is chosen by `found`, the number that stands right before it in the
      // message.
      reportError("soubor '%s' se behem cteni zmensil z %lld na %lld %s", name,
                  static_cast<long long>(expected), static_cast<long long>(found),
                  countForm(found, kByteWords));
      return false;
    // Leaves the switch for the message below it, which also gives the function an end for a
    // status that matches no case.
    case InputStatus::noMemory:
      break;
  }
  reportError("nedostatek pameti pro soubor '%s'", name);
  return false;
}

bool openOutput(const char* path, OutputFile& output) {
  int errorNumber = 0;
  if (output.open(path, errorNumber)) return true;
  reportError("nelze vytvorit soubor '%s' (%s)", shownName(path, "standardni vystup"),
              describeSystemError(errorNumber));
  return false;
}

namespace {

bool reportUnwritten(const char* path, int errorNumber) {
  // A result that failed without a failed write ran out of memory.
  reportError("nelze zapsat soubor '%s' (%s)", shownName(path, "standardni vystup"),
              describeSystemError(errorNumber != 0 ? errorNumber : ENOMEM));
  return false;
}

// EINVAL gets a text of its own, that the target is no plain file, in place of the system's
// general wording.
bool reportUnwrittenFolder(const char* path, int errorNumber) {
  reportError("soubor '%s' nelze zapsat: %s", path,
              errorNumber == EINVAL ? "neni to obycejny soubor" : describeSystemError(errorNumber));
  return false;
}

}  // namespace

// The error of the writes is fetched first: when `written` is false, prepare() is skipped and the
// report names that error, or ENOMEM when it is 0. Otherwise prepare() gets the same variable for
// an error of its own.
bool prepareOutput(const char* path, bool written, OutputFile& output) {
  int errorNumber = output.writeError();
  return (written && output.prepare(errorNumber)) || reportUnwritten(path, errorNumber);
}

bool placeOutput(const char* path, OutputFile& output) {
  int errorNumber = 0;
  return output.place(errorNumber) || reportUnwritten(path, errorNumber);
}

// Placing is tried only after preparing succeeded, so at most one of the two failures is reported.
bool finishOutput(const char* path, bool written, OutputFile& output) {
  return prepareOutput(path, written, output) && placeOutput(path, output);
}

bool openOutputFolder(const char* path, OutputFolder& folder) {
  int errorNumber = 0;
  return folder.create(path, errorNumber) || reportUnwrittenFolder(path, errorNumber);
}

bool placeOutputFolder(const char* path, std::span<const std::string> stale,
                       OutputFolder& folder) {
  int errorNumber = 0;
  return folder.place(stale, errorNumber) || reportUnwrittenFolder(path, errorNumber);
}

}  // namespace orvidan::num

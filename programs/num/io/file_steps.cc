#include "command_files.h"

#include <cerrno>

#include "count_words.h"
#include "messages.h"
#include "point_records.h"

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
      reportError("soubor '%s' se behem cteni zmensil z %lld na %lld %s", name,
                  static_cast<long long>(expected), static_cast<long long>(found),
                  countForm(found, kByteWords));
      return false;
    case InputStatus::noMemory:
      break;
  }
  reportError("nedostatek pameti pro soubor '%s'", name);
  return false;
}

bool loadPointFile(const char* path, bool warnTrailing, WholeInput& raw, PointList& points) {
  if (!readInput(path, raw)) return false;
  const char* name = shownName(path, "standardni vstup");
  const std::int64_t trailing = trailingBytes(raw.bytes());
  if (warnTrailing) warnTrailingBytes(name, trailing);
  if (!decodePointFile(raw.bytes(), points)) {
    reportError("nedostatek pameti pro body souboru '%s'", name);
    return false;
  }
  return true;
}

void warnTrailingBytes(const char* name, std::int64_t trailing) {
  if (trailing <= 0) return;
  reportWarning("soubor '%s' konci %lld %s", name, static_cast<long long>(trailing),
                countForm(trailing, {"bytem, ktery netvori cely zaznam; vynechava se",
                                     "byty, ktere netvori cely zaznam; vynechavaji se",
                                     "byty, ktere netvori cely zaznam; vynechavaji se"}));
}

bool openOutput(const char* path, OutputFile& output) {
  int errorNumber = 0;
  if (output.open(path, errorNumber)) return true;
  reportError("nelze vytvorit soubor '%s' (%s)", shownName(path, "standardni vystup"),
              describeSystemError(errorNumber));
  return false;
}

bool finishOutput(const char* path, bool written, OutputFile& output) {
  int errorNumber = output.writeError();
  if (written && output.commit(errorNumber)) return true;
  // A result that failed without a failed write ran out of memory.
  reportError("nelze zapsat soubor '%s' (%s)", shownName(path, "standardni vystup"),
              describeSystemError(errorNumber != 0 ? errorNumber : ENOMEM));
  return false;
}

}  // namespace orvidan::num

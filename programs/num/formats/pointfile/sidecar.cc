/*
 * Reads and writes the coordinate system kept beside a point file. Both kinds of reading end in
 * readCrsFile, which readSidecar calls with the narrower link rule and with a missing file
 * allowed. Writing runs on one SidecarTarget in the order prepare, place, reportRemoval: prepare
 * settles whether a sidecar is written, removed or left out, place acts on that, and the flags set
 * on the way tell reportRemoval what to say.
 */
#include "sidecar.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "count_words.h"
#include "crs_text.h"
#include "file_steps.h"
#include "messages.h"
#include "shown_text.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kShownCharacters = 80;

}  // namespace

std::string sidecarPath(const char* pointFile) { return std::string(pointFile) + ".prj"; }

bool readCrsFile(const char* path, LinkRule rule, bool missingIsNone, std::string& crs) {
  crs.clear();
  const char* name = shownName(path, "standardni vstup");
  std::string bytes;
  std::int64_t size = 0;
  int errorNumber = 0;
  switch (readBoundedFile(path, rule, kLongestCrsText, bytes, size, errorNumber)) {
    case BoundedStatus::ok: break;
    case BoundedStatus::missing:
      // When a missing file is allowed, the || skips the report and crs stays empty from the clear
      // above.
      return missingIsNone ||
             reportInputFailure(path, InputStatus::cannotOpen, errorNumber, 0, 0);
    case BoundedStatus::notRegular:
      reportError("soubor '%s' se souradnicovym systemem neni obycejny soubor", name);
      return false;
    case BoundedStatus::linkOutside:
      reportError("soubor '%s' se souradnicovym systemem je odkaz mimo svuj adresar", name);
      return false;
    case BoundedStatus::tooLarge:
      reportError("soubor '%s' se souradnicovym systemem ma %lld %s, vic nez %lld", name,
                  static_cast<long long>(size), countForm(size, kByteWords),
                  static_cast<long long>(kLongestCrsText));
      return false;
    case BoundedStatus::cannotOpen:
      return reportInputFailure(path, InputStatus::cannotOpen, errorNumber, 0, 0);
    case BoundedStatus::cannotRead:
      return reportInputFailure(path, InputStatus::cannotRead, errorNumber, 0, 0);
    case BoundedStatus::noMemory:
      return reportInputFailure(path, InputStatus::noMemory, errorNumber, 0, 0);
  }
  if (parseCrsText(bytes, crs)) return true;
  if (rule != LinkRule::followAny) {
    reportError("soubor '%s' neobsahuje souradnicovy system (EPSG:cislo nebo WKT)", name);
    return false;
  }
  std::string shown;
  appendShown(shown, trimSpace(bytes), kShownCharacters);
  reportError("soubor '%s' neobsahuje souradnicovy system (EPSG:cislo nebo WKT), nalezeno '%s'",
              name, shown.c_str());
  return false;
}

bool readSidecar(const char* pointFile, std::string& crs) {
  crs.clear();
  // Without this test standard input would be given a sidecar named "-.prj".
  if (std::strcmp(pointFile, "-") == 0) return true;
  return readCrsFile(sidecarPath(pointFile).c_str(), LinkRule::withinOwnFolder, true, crs);
}

bool SidecarTarget::prepare(const char* pointFile, const std::string& crs,
                            const OutputFile& points) {
  pointFileOfItsOwn_ = points.isFile();
  // For a stream path_ stays empty, and place then returns without touching any file.
  if (!pointFileOfItsOwn_) return true;
  path_ = sidecarPath(pointFile);
  // path_ must be set before this return: place unlinks that name, so that an earlier system does
  // not end up describing the new points.
  if (crs.empty()) return true;
  if (!openOutput(path_.c_str(), output_)) return false;
  output_.setMode(points.mode());
  // place goes by this flag alone, so it must not run after prepare has returned false.
  written_ = true;
  return prepareOutput(path_.c_str(), output_.write(crs) && output_.write("\n"), output_);
}

bool SidecarTarget::place() {
  if (written_) return placeOutput(path_.c_str(), output_);
  if (!pointFileOfItsOwn_) return true;
  // ENOENT means there was no earlier sidecar and leaves nothing to report. Any other error is
  // kept for a warning and does not fail the command, because TableTarget::place has already put
  // the point file in place.
  removed_ = ::unlink(path_.c_str()) == 0;
  if (!removed_ && errno != ENOENT) removalError_ = errno;
  return true;
}

void SidecarTarget::reportRemoval() const {
  if (removed_) {
    reportNote("odstranen soubor '%s' s drivejsim souradnicovym systemem", path_.c_str());
  } else if (removalError_ != 0) {
    reportWarning("nelze odstranit soubor '%s' s drivejsim souradnicovym systemem (%s)",
                  path_.c_str(), describeSystemError(removalError_));
  }
}

}  // namespace orvidan::num

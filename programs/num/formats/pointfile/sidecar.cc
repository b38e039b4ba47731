#include "sidecar.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "crs_text.h"
#include "file_steps.h"
#include "messages.h"
#include "whole_input.h"

namespace orvidan::num {

std::string sidecarPath(const char* pointFile) { return std::string(pointFile) + ".prj"; }

bool readSidecar(const char* pointFile, std::string& crs) {
  crs.clear();
  if (std::strcmp(pointFile, "-") == 0) return true;
  const std::string path = sidecarPath(pointFile);
  WholeInput input;
  int errorNumber = 0;
  const InputStatus status = readWholeInput(path.c_str(), input, errorNumber);
  if (status == InputStatus::cannotOpen && errorNumber == ENOENT) return true;
  if (status != InputStatus::ok) {
    return reportInputFailure(path.c_str(), status, errorNumber, input.expected, input.found);
  }
  crs = trimSpace(input.bytes());
  return true;
}


void removeStaleSidecar(const char* pointFile) {
  const std::string sidecar = sidecarPath(pointFile);
  if (::unlink(sidecar.c_str()) == 0) {
    reportNote("odstranen soubor '%s' s drivejsim souradnicovym systemem", sidecar.c_str());
  } else if (errno != ENOENT) {
    reportWarning("nelze odstranit soubor '%s' s drivejsim souradnicovym systemem (%s)",
                  sidecar.c_str(), describeSystemError(errno));
  }
}

}  // namespace orvidan::num

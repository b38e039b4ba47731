/*
 * Gathers what GDAL says into the innermost GdalMessages scope, whose address travels as the user
 * data of the installed handler. Errors replace one another, so the latest can be quoted on
 * failure, while warnings pile up without repeats until reportWarnings() prints and drops them.
 * Driver registration runs once per process.
 */
#include "gdal_session.h"

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "count_words.h"
#include "messages.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kShownWarnings = 5;

// How GDAL's drivers begin their warning of a field name they changed.
constexpr const char* kRenamedField = "Normalized/laundered field name";

void CPL_STDCALL keepMessage(CPLErr errorClass, CPLErrorNum, const char* message) {
  auto* messages = static_cast<GdalMessages*>(CPLGetErrorHandlerUserData());
  if (errorClass == CE_Debug || errorClass == CE_None) return;
  messages->take(errorClass != CE_Warning, message == nullptr ? "" : message);
}

}  // namespace

void registerGdalDrivers() {
  static std::once_flag once;
  std::call_once(once, [] { GDALAllRegister(); });
}

GdalMessages::GdalMessages() { CPLPushErrorHandlerEx(keepMessage, this); }

// Pops whatever handler is on top of the thread's stack, so nested scopes must end in the reverse
// order of their creation.
GdalMessages::~GdalMessages() { CPLPopErrorHandler(); }

const char* GdalMessages::lastError() const {
  return lastError_.empty() ? "GDAL neuvedl duvod" : lastError_.c_str();
}

void GdalMessages::take(bool isError, const char* message) {
  if (isError) {
    lastError_ = message;
    return;
  }
  // A field the driver renamed: the writer names them all in one warning.
  if (std::strncmp(message, kRenamedField, std::strlen(kRenamedField)) == 0) return;
  if (std::find(warnings_.begin(), warnings_.end(), message) != warnings_.end()) return;
  // Only kept texts are compared for repeats: once five are held, a sixth text given three times
  // adds 3 to moreWarnings_.
  if (warnings_.size() < kShownWarnings) {
    warnings_.emplace_back(message);
  } else {
    ++moreWarnings_;
  }
}

void GdalMessages::reportWarnings() {
  for (const std::string& warning : warnings_) reportWarning("GDAL: %s", warning.c_str());
  if (moreWarnings_ > 0) {
    reportWarning("GDAL: a %lld %s", moreWarnings_,
                  countForm(moreWarnings_, {"dalsi varovani", "dalsi varovani", "dalsich varovani"}));
  }
  warnings_.clear();
  moreWarnings_ = 0;
}

}  // namespace orvidan::num

// GDAL as orvidan-num uses it: the drivers registered once per process, and a
// scope that keeps GDAL's own messages off standard error so that they can be
// quoted in orvidan-num's messages instead.
//
// GdalMessages installs its handler for the thread that creates it and
// removes it on destruction; scopes nest. Not for use across threads.
#pragma once

#include <string>
#include <vector>

namespace orvidan::num {

// Registers GDAL's drivers; only the first call does anything. Called within a
// GdalMessages scope, so that what GDAL says while it loads is kept too.
void registerGdalDrivers();

class GdalMessages {
 public:
  GdalMessages();
  GdalMessages(const GdalMessages&) = delete;
  GdalMessages& operator=(const GdalMessages&) = delete;
  ~GdalMessages();

  // The text of the last error GDAL reported in this scope, or a general
  // phrase when it reported none.
  const char* lastError() const;

  // Forgets the errors reported so far, so that lastError() describes the
  // next failure only.
  void clearError() { lastError_.clear(); }

  // True when GDAL reported an error since the scope began or since
  // clearError().
  bool hasError() const { return !lastError_.empty(); }

  // Prints the warnings GDAL gave in this scope as orvidan-num's warnings
  // (each distinct text once, at most a few), then forgets them.
  void reportWarnings();

  // Keeps one message of GDAL's: called by the installed handler.
  void take(bool isError, const char* message);

 private:
  std::string lastError_;
  std::vector<std::string> warnings_;
  long long moreWarnings_ = 0;
};

}  // namespace orvidan::num

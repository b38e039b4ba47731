#include "same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "messages.h"

namespace orvidan::num {
namespace {

// The status of the regular file `path` names ("-": the descriptor
// `standard`), or false for anything else.
bool regularFile(const char* path, int standard, struct stat& status) {
  const int result = std::strcmp(path, "-") == 0 ? ::fstat(standard, &status)
                                                 : ::stat(path, &status);
  return result == 0 && S_ISREG(status.st_mode);
}

}  // namespace

bool outputsAreNoInputs(std::initializer_list<const char*> outputs,
                        std::initializer_list<const char*> inputs) {
  for (const char* output : outputs) {
    struct stat written {};
    if (output == nullptr || !regularFile(output, STDOUT_FILENO, written)) continue;
    for (const char* input : inputs) {
      struct stat read {};
      if (input == nullptr || !regularFile(input, STDIN_FILENO, read)) continue;
      if (read.st_dev == written.st_dev && read.st_ino == written.st_ino) {
        reportError("vystup '%s' je tentyz soubor jako vstup '%s'",
                    shownName(output, "standardni vystup"), shownName(input, "standardni vstup"));
        return false;
      }
    }
  }
  return true;
}

}  // namespace orvidan::num

#include "messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace orvidan::num {
namespace {

void (*gBeforeMessage)() = nullptr;

// Prints one message line on standard error: the program name, `kind` and
// the formatted text.
void reportLine(const char* kind, const char* format, va_list arguments) {
  if (gBeforeMessage != nullptr) gBeforeMessage();
  std::fprintf(stderr, "orvidan-num: %s", kind);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
}

}  // namespace

void reportError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  reportLine("Chyba: ", format, arguments);
  va_end(arguments);
}

void reportWarning(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  reportLine("Varovani: ", format, arguments);
  va_end(arguments);
}

void reportNote(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  reportLine("", format, arguments);
  va_end(arguments);
}

const char* describeSystemError(int errorNumber) {
  switch (errorNumber) {
    case ENOENT: return "soubor nebo adresar neexistuje";
    case EACCES:
    case EPERM: return "pristup odepren";
    case EISDIR: return "je to adresar";
    case ENOTDIR: return "cast cesty neni adresar";
    case ENOSPC: return "na disku neni misto";
    case EDQUOT: return "prekrocena kvota disku";
    case EFBIG: return "prekrocena mez velikosti souboru";
    case EROFS: return "soubor je jen pro cteni";
    case ENOMEM: return "nedostatek pameti";
    case ENAMETOOLONG: return "prilis dlouhe jmeno";
    case ELOOP: return "prilis mnoho symbolickych odkazu";
    case EPIPE: return "druha strana roury je zavrena";
    default: return "systemova chyba";
  }
}

void setBeforeMessage(void (*hook)()) { gBeforeMessage = hook; }

const char* shownName(const char* path, const char* standardName) {
  return std::strcmp(path, "-") == 0 ? standardName : path;
}

}  // namespace orvidan::num

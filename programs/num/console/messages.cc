/*
 * Formats error, warning and note lines and hands each to one destination. The report functions
 * differ in the prefix they pass to reportLine, which prints straight to standard error when
 * neither a route nor a sink is set and otherwise builds the line as a string first. A route takes
 * precedence over the calling thread's sink. The hook and the route are plain globals shared by
 * the threads, while the sink is kept per thread.
 */
#include "messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace orvidan::num {
namespace {

void (*gBeforeMessage)() = nullptr;
MessageRoute gRoute = nullptr;

struct ThreadSink {
  MessageSink sink = nullptr;
  void* context = nullptr;
};
thread_local ThreadSink tSink;

// `kind` and the formatted text as one string; on a lack of memory as much of
// it as a fixed buffer holds.
std::string formatLine(const char* kind, const char* format, va_list arguments) {
  char fixed[1024];
  va_list measured;
  // A pass of vsnprintf uses up its va_list, so the measuring pass works on a copy and `arguments`
  // stays fresh for the second pass.
  va_copy(measured, arguments);
  const int length = std::vsnprintf(fixed, sizeof fixed, format, measured);
  va_end(measured);
  try {
    std::string line(kind);
    // A negative length means that formatting failed and `fixed` cannot be relied on, so the
    // prefix goes out alone.
    if (length < 0) return line;
    // Up to 1023 characters fit beside the terminator; a text of 1024 takes the second pass.
    if (static_cast<std::size_t>(length) < sizeof fixed) return line + fixed;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    // The string was made one longer for vsnprintf's terminator, which must not stay in the line.
    text.pop_back();
    return line + text;
  } catch (const std::bad_alloc&) {
    return fixed;
  }
}

// Reports one message line: the program name, `kind` and the formatted text,
// printed straight to standard error unless a sink or a route takes it.
void reportLine(const char* kind, const char* format, va_list arguments) {
  // This path builds no string of its own, so it does not depend on formatLine getting memory.
  if (gRoute == nullptr && tSink.sink == nullptr) {
    if (gBeforeMessage != nullptr) gBeforeMessage();
    std::fprintf(stderr, "orvidan-num: %s", kind);
    std::vfprintf(stderr, format, arguments);
    std::fputc('\n', stderr);
    return;
  }
  const std::string line = formatLine(kind, format, arguments);
  if (gRoute != nullptr) {
    gRoute(line.c_str());
  } else {
    deliverMessageLine(line.c_str());
  }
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

// The results are string literals, so the caller frees nothing and may keep the pointer.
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

void setMessageSink(MessageSink sink, void* context) { tSink = ThreadSink{sink, context}; }

void deliverMessageLine(const char* line) {
  // A line taken by the sink skips the hook, since nothing is written over the progress line.
  if (tSink.sink != nullptr) {
    tSink.sink(tSink.context, line);
    return;
  }
  if (gBeforeMessage != nullptr) gBeforeMessage();
  std::fprintf(stderr, "orvidan-num: %s\n", line);
}

void routeMessages(MessageRoute route) { gRoute = route; }

const char* shownName(const char* path, const char* standardName) {
  return std::strcmp(path, "-") == 0 ? standardName : path;
}

}  // namespace orvidan::num

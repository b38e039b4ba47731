// LAS reading and writing: not yet in this build.
#include "formats.h"
#include "messages.h"

namespace orvidan::num {

// The length is tested first, so a start shorter than four bytes is refused without reading past
// its end.
bool looksLikeLas(const unsigned char* bytes, std::int64_t size) {
  return size >= 4 && bytes[0] == 'L' && bytes[1] == 'A' && bytes[2] == 'S' && bytes[3] == 'F';
}

bool readLas(const char* path, PointConsumer&) {
  reportError("soubor '%s': format LAS zatim neni podporovan", path);
  return false;
}

// `rounded` is set even though the call fails, so the caller does not see it uninitialised.
bool writeLas(const PointTable&, const LasWriteOptions&, ByteSink&, std::int64_t& rounded) {
  rounded = 0;
  reportError("format LAS zatim neni podporovan");
  return false;
}

}  // namespace orvidan::num

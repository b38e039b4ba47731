/*
 * Turns the first bytes of a LAS file into a Header, or reports why the file is refused. The
 * caller reads 227 bytes, asks headerBytesToDecode how many the block needs, reads the rest and
 * passes everything to decodeHeader. That function checks each size before a later step relies on
 * it, and fills the Header as it goes, so after a false return the Header may be partly set.
 */
#include "las_header.h"

#include <algorithm>
#include <cmath>

#include "count_words.h"
#include "las_format.h"
#include "messages.h"

namespace orvidan::num {

// The size test comes first, so an input under 4 bytes is never compared.
bool looksLikeLas(const unsigned char* bytes, std::int64_t size) {
  return size >= 4 && std::memcmp(bytes + las::kSignature, "LASF", 4) == 0;
}

namespace las {
namespace {

// "o N ..." of a size in bytes: o 1 bytu, o 2 bytech.
constexpr CountForms kBytesAbout{"bytu", "bytech", "bytech"};

int smallestHeader(int minorVersion) {
  if (minorVersion >= 4) return kHeaderSize14;
  if (minorVersion == 3) return kHeaderSize13;
  return kHeaderSize10;
}

}  // namespace

// The clamp bounds what the caller reads into its 375-byte buffer: a declared 100 gives 227, 235
// stays 235, and 1000 gives 375.
int headerBytesToDecode(const unsigned char* first227) {
  const int declared = loadU16(first227 + kHeaderSize);
  return std::clamp(declared, kHeaderSize10, kHeaderSize14);
}

bool decodeHeader(const unsigned char* bytes, int size, const char* shown, Header& header) {
  if (size < 4 || !looksLikeLas(bytes, size)) {
    reportError("soubor '%s' neni soubor LAS (nezacina podpisem LASF)", shown);
    return false;
  }
  // The first test must precede the second, which loads the declared size from bytes 94 and 95.
  if (size < kHeaderSize10 || size < headerBytesToDecode(bytes)) {
    reportError("soubor '%s' je zkraceny: konci uvnitr hlavicky LAS", shown);
    return false;
  }
  const unsigned formatByte = bytes[kPointFormat];
  if ((formatByte & kCompressedFormatBits) != 0) {
    reportError("soubor '%s' je komprimovany LAZ; rozbalte jej nejprve do nekomprimovaneho LAS",
                shown);
    return false;
  }
  const unsigned major = bytes[kVersionMajor];
  const unsigned minor = bytes[kVersionMinor];
  if (major != 1 || minor > 4) {
    reportError("soubor '%s': verze LAS %u.%u neni podporovana (jen 1.0 az 1.4)", shown, major,
                minor);
    return false;
  }
  header.minorVersion = static_cast<int>(minor);
  header.headerSize = loadU16(bytes + kHeaderSize);
  // Together with the size check above, this keeps the 1.4 loads below in bounds: minor version 4
  // needs a declared size of at least 375, so at least 375 bytes are present.
  if (header.headerSize < static_cast<unsigned>(smallestHeader(header.minorVersion))) {
    reportError("soubor '%s': hlavicka o %u %s je pro LAS 1.%u prilis kratka (nejmene %d)",
                shown, header.headerSize, countForm(header.headerSize, kBytesAbout), minor,
                smallestHeader(header.minorVersion));
    return false;
  }
  // Must come before the format indexes kRecordSizes, which has entries for 0 to 10 only.
  if (formatByte > kLastPointFormat) {
    reportError("soubor '%s': format bodu %u neni znamy (jen 0 az 10)", shown, formatByte);
    return false;
  }
  header.pointFormat = static_cast<int>(formatByte);
  header.recordLength = loadU16(bytes + kRecordLength);
  // A longer record is accepted, the surplus being extra bytes: format 3 needs 34, so a length of
  // 40 leaves 6. Passing also means the length is not zero, and the reader divides by it.
  if (header.recordLength < static_cast<unsigned>(kRecordSizes[header.pointFormat])) {
    reportError("soubor '%s': zaznam bodu o %u %s je kratsi nez %d %s formatu %d", shown,
                header.recordLength, countForm(header.recordLength, kBytesAbout),
                kRecordSizes[header.pointFormat],
                countForm(kRecordSizes[header.pointFormat], kByteWords), header.pointFormat);
    return false;
  }
  header.pointOffset = loadU32(bytes + kPointOffset);
  if (header.pointOffset < header.headerSize) {
    reportError("soubor '%s': body maji zacinat na bytu %u, uvnitr hlavicky o %u bytech", shown,
                static_cast<unsigned>(header.pointOffset), header.headerSize);
    return false;
  }
  for (int axis = 0; axis < 3; ++axis) {
    header.scale[axis] = loadF64(bytes + kScale + 8 * axis);
    header.offset[axis] = loadF64(bytes + kOffset + 8 * axis);
    // A zero scale would collapse every point of the axis onto its offset; a negative one passes.
    if (!std::isfinite(header.scale[axis]) || header.scale[axis] == 0 ||
        !std::isfinite(header.offset[axis])) {
      reportError("soubor '%s': meritko nebo posun souradnic v hlavicce neni platne cislo", shown);
      return false;
    }
  }
  header.globalEncoding = loadU16(bytes + kGlobalEncoding);
  header.vlrCount = loadU32(bytes + kVlrCount);
  header.pointCount = loadU32(bytes + kLegacyPointCount);
  if (header.minorVersion >= 4) {
    const std::uint64_t count = loadU64(bytes + kPointCount);
    if (count != 0) header.pointCount = count;
    header.evlrStart = loadU64(bytes + kEvlrStart);
    header.evlrCount = loadU32(bytes + kEvlrCount);
    // With the count cleared, the reader skips the extended records and does not seek to byte 0
    // for them.
    if (header.evlrStart == 0) header.evlrCount = 0;
  }
  return true;
}

}  // namespace las
}  // namespace orvidan::num

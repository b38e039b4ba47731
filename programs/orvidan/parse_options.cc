/*
 * One pass over the words finds labels, checks that a value follows, and hands it to the matching
 * converter. Converters print their own refusal and return nonzero, which the scan folds into one
 * verdict. Settings without a label keep the caller's values.
 */
#include "parse_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvidan {
namespace {

int copyFileName(char* destination, const char* name) {
  const std::size_t length = std::strlen(name);
  if (length >= kFileNameCapacity) {
    std::printf("Chyba: prilis dlouhe jmeno souboru >%s<\n", name);
    return -1;
  }
  std::memcpy(destination, name, length + 1);
  return 0;
}

}  // namespace

int isLabel(const char* word) {
  return word[0] == '-' && !(word[1] >= '0' && word[1] <= '9') ? 1 : 0;
}

int parseDoubleArgument(double& destination, const char* text) {
  destination = std::atof(text);
  // Since atof also gives zero for text it cannot convert, "abc" and "0.0" are both refused, while
  // "nan" passes.
  if (destination != 0.0 || std::strcmp(text, "0") == 0) return 0;
  std::printf("Chyba: nespravny typ argumentu >%s<, ocekavan typ double\n", text);
  return -1;
}

int parseOptions(int argc, const char* const* argv, char* fic, char* foc, double& rd,
                 double& cyd) {
  int verdict = 0;
  for (int i = 1; i < argc; ++i) {
    const char* label = argv[i];
    if (!isLabel(label)) continue;
    // The end test comes first because argv[argc] is no word to inspect. With "-rd -.5" the
    // message appears twice: "-.5" is itself a label, and the last word.
    if (i + 1 == argc || isLabel(argv[i + 1])) {
      std::puts("Chyba: navesti nema argument");
      verdict = -1;
      continue;
    }
    const char* argument = argv[i + 1];
    int result = 0;
    if (std::strcmp(label, "-fic") == 0) {
      result = copyFileName(fic, argument);
    } else if (std::strcmp(label, "-foc") == 0) {
      result = copyFileName(foc, argument);
    } else if (std::strcmp(label, "-rd") == 0) {
      result = parseDoubleArgument(rd, argument);
    } else if (std::strcmp(label, "-cyd") == 0) {
      result = parseDoubleArgument(cyd, argument);
    }
    if (result != 0) verdict = -1;
  }
  return verdict;
}

}  // namespace orvidan

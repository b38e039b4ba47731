/*
 * Settings start at their defaults, are overwritten by the parser, and must then pass the refusal
 * test before traceField sees them. A parse error ends the run before that test. Screens are
 * printed on every path, so after an error they show whatever the parser had stored by then.
 */
#include "driver.h"

#include <cmath>
#include <cstdio>

#include "parse_options.h"
#include "print_screens.h"
#include "trace_field.h"

namespace orvidan {
namespace {

char foldAsciiCapital(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

void printFullScreens(const TraceSettings& s) {
  printScreens(0, 1, s.fic, s.foc, s.rd, s.cyd);
  printScreens(1, 2, s.fic, s.foc, s.rd, s.cyd);
}

// NaN compares false with 0.0, so only the isfinite test catches it; zero passes.
bool refusesNumber(double value) { return value < 0.0 || !std::isfinite(value); }

}  // namespace

bool sameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (foldAsciiCapital(*a) != foldAsciiCapital(*b)) return false;
  }
  // At least one text has ended here, so "a.bin" against "a.bin2" compares the terminator with '2'
  // and gives false.
  return *a == *b;
}

bool refusesSettings(const TraceSettings& settings) {
  return refusesNumber(settings.rd) || refusesNumber(settings.cyd) ||
         sameNameIgnoringCase(settings.fic, settings.foc);
}

int runDriver(int argc, const char* const* argv) {
  TraceSettings settings;
  if (argc == 1) {
    printFullScreens(settings);
    return 0;
  }
  if (parseOptions(argc, argv, settings.fic, settings.foc, settings.rd, settings.cyd) != 0) {
    std::putchar('\n');
    printFullScreens(settings);
    std::puts("Chyba: spatne argumenty\n");
    return 0;
  }
  if (refusesSettings(settings)) {
    printFullScreens(settings);
    std::puts("Chyba: spatne argumenty\n");
    return 0;
  }
  printScreens(0, 0, settings.fic, settings.foc, settings.rd, settings.cyd);
  printScreens(1, 0, settings.fic, settings.foc, settings.rd, settings.cyd);
  traceField(settings.fic, settings.foc, settings.rd, settings.cyd);
  return 0;
}

}  // namespace orvidan

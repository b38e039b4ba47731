// The console lines of a tracing run, written out from the program's message
// texts, for tests that compare standard output byte for byte.
#pragma once

#include <string>

namespace orvidan::testing {

// The banner and the parameter table that open every tracing run. `rd` and
// `cyd` are given as the program shows them, with six decimals.
inline std::string tracingHeading(const std::string& fic, const std::string& foc,
                                  const std::string& rd, const std::string& cyd) {
  return "Program ORVIDAN, prevedeni obecneho bodoveho pole na bodove pole s danou 'trasovaci' "
         "vzdalenosti v zavislosti na transformacnim koeficientu osy Y (transformovane bodove "
         "pole je mnozinou tezist puvodnich bodu)\n\n"
         "    Verze: 3.0 (20050804 97792B)\n"
         "    Autori: vyvojari projektu ORVIDAN, kontakt viz soubor README.md\n\n"
         "Parametry:\n"
         "nazev   vyznam                           aktualni hodnota\n"
         "------------------------------------------------------------------------\n"
         "fic     jmeno vstupniho souboru          " + fic + "\n"
         "foc     jmeno vystupniho souboru         " + foc + "\n"
         "rd      polomer trasovani                " + rd + "\n"
         "cyd     transformacni koeficient osy y   " + cyd + "\n\n";
}

// The loader's size and count lines.
inline std::string sizeAndCount(long long size, long long count) {
  return "Velikost souboru: " + std::to_string(size) + " bytu\nPocet bodu: " +
         std::to_string(count) + "\n\n";
}

// The sweep's lines from the loaded file to the X-limits.
inline std::string sweepOpening(const std::string& fic, const std::string& foc,
                                const std::string& limits) {
  return "Data ze souboru " + fic + " nactena\nVytvoren soubor " + foc +
         "\nX-meze bodoveho pole: " + limits + "\n";
}

// The statistics; the islet line only when there were islets.
inline std::string statistics(long long untraced, long long written, long long islets) {
  std::string text = std::to_string(untraced) + " bodu nebylo zapocteno\nZapsano " +
                     std::to_string(written) + " bodu\n";
  if (islets > 0) text += "Nalezeno " + std::to_string(islets) + " ostruvku\n";
  return text;
}

inline std::string cannotOpen() { return "Chyba: soubor nelze otevrit\n"; }
inline std::string cannotAllocate() { return "Chyba: nelze alokovat pamet\n"; }
inline std::string cannotRead() { return "Chyba: nelze nacist data\n"; }
inline std::string cannotCreate(const std::string& foc) {
  return "Chyba: nelze vytvorit soubor " + foc + "\n";
}
inline std::string cannotWrite(const std::string& foc) {
  return "Chyba: nelze zapsat do souboru " + foc + "\n";
}

}  // namespace orvidan::testing

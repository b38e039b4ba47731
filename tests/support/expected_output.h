// The console texts of orvidan's runs, written out from its message texts, for
// tests that compare standard output byte for byte.
#pragma once

#include <string>

namespace orvidan::testing {

// The banner group: the program's name and purpose, its version and credits.
inline const std::string kBanner =
    "Program ORVIDAN, prevedeni obecneho bodoveho pole na bodove pole s danou 'trasovaci' "
    "vzdalenosti v zavislosti na transformacnim koeficientu osy Y (transformovane bodove pole je "
    "mnozinou tezist puvodnich bodu)\n"
    "\n"
    "    Verze: 3.0 (20050804 97792B)\n"
    "    Autori: vyvojari projektu ORVIDAN, kontakt viz soubor README.md\n"
    "\n";
inline const std::string kUsage =
    "  Pouziti: orvidan -[parametr1] [argument1] -[parametr2] [argument2] ...\n\n";
inline const std::string kExample =
    "  Priklad: orvidan -fic a.txt -rd 0.01\n"
    "\n"
    "Poznamky:\n"
    "Neodpovidaji-li si fyzikalni jednotky os X a Y, pak je nastaveni transformacniho "
    "koeficientu cyd subjektivni problem. Koeficient cyd>1 zkracuje Y-poloosu trasovaci elipsy "
    "(prodluzuje osu Y), naopak cyd<1 prodluzuje Y-poloosu trasovaci elipsy (zkracuje osu Y).\n"
    "Vstupni a vystupni soubor je retezec binarnich reprezentaci cisel typu double float (8 bytu) "
    "razenych XYXY...\n";
inline const std::string kBadArguments = "Chyba: spatne argumenty\n\n";

// The parameter table showing four settings; `rd` and `cyd` as the program
// shows them, with six decimals.
inline std::string parameterTable(const std::string& fic = "in.num",
                                  const std::string& foc = "out.num",
                                  const std::string& rd = "0.020000",
                                  const std::string& cyd = "0.200000") {
  return "Parametry:\n"
         "nazev   vyznam                           aktualni hodnota\n"
         "------------------------------------------------------------------------\n"
         "fic     jmeno vstupniho souboru          " + fic + "\n"
         "foc     jmeno vystupniho souboru         " + foc + "\n"
         "rd      polomer trasovani                " + rd + "\n"
         "cyd     transformacni koeficient osy y   " + cyd + "\n\n";
}

// The help screen around a parameter table: banner, usage, table, example.
inline std::string fullScreen(const std::string& table) {
  return kBanner + kUsage + table + kExample;
}

// The banner and the parameter table that open every tracing run.
inline std::string tracingHeading(const std::string& fic, const std::string& foc,
                                  const std::string& rd, const std::string& cyd) {
  return kBanner + parameterTable(fic, foc, rd, cyd);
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

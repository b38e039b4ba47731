/*
 * Writes the program's Czech help texts to standard output, chosen by two independent selectors.
 * Each screen has a file-local helper, and printScreens only dispatches to them. No state is kept
 * between calls.
 */
#include "print_screens.h"

#include <cstdio>

namespace orvidan {
namespace {

void printBanner() {
  // puts adds its own newline, so the one ending the text leaves a blank line.
  std::puts(
      "Program ORVIDAN, prevedeni obecneho bodoveho pole na bodove pole s danou 'trasovaci' "
      "vzdalenosti v zavislosti na transformacnim koeficientu osy Y (transformovane bodove pole "
      "je mnozinou tezist puvodnich bodu)\n");
  std::puts("    Verze: 3.0 (20050804 97792B)");
  std::printf("    Autori: vyvojari projektu ORVIDAN, kontakt viz soubor README.md\n\n");
}

void printParameterTable(const char* fic, const char* foc, double rd, double cyd) {
  std::puts("Parametry:");
  std::puts("nazev   vyznam                           aktualni hodnota");
  std::puts("------------------------------------------------------------------------");
  std::printf("fic     jmeno vstupniho souboru          %s\n", fic);
  std::printf("foc     jmeno vystupniho souboru         %s\n", foc);
  // %f keeps six decimals: 0.02 shows as 0.020000, but 0.0000001 as 0.000000.
  std::printf("rd      polomer trasovani                %f\n", rd);
  std::printf("cyd     transformacni koeficient osy y   %f\n\n", cyd);
}

void printUsage() {
  std::puts("  Pouziti: orvidan -[parametr1] [argument1] -[parametr2] [argument2] ...\n");
}

void printExample() {
  std::puts("  Priklad: orvidan -fic a.txt -rd 0.01\n");
  std::puts("Poznamky:");
  std::puts(
      "Neodpovidaji-li si fyzikalni jednotky os X a Y, pak je nastaveni transformacniho "
      "koeficientu cyd subjektivni problem. Koeficient cyd>1 zkracuje Y-poloosu trasovaci "
      "elipsy (prodluzuje osu Y), naopak cyd<1 prodluzuje Y-poloosu trasovaci elipsy "
      "(zkracuje osu Y).");
  // sizeof yields a size_t, so the cast makes the argument match %li; 8-byte doubles print 8.
  std::printf(
      "Vstupni a vystupni soubor je retezec binarnich reprezentaci cisel typu double float "
      "(%li bytu) razenych XYXY...\n",
      static_cast<long>(sizeof(double)));
}

}  // namespace

// fic and foc are read only when head is 1, and must then be null-terminated strings.
void printScreens(int head, int tail, const char* fic, const char* foc, double rd, double cyd) {
  if (head == 0) {
    printBanner();
  } else if (head == 1) {
    printParameterTable(fic, foc, rd, cyd);
  }
  // A separate test, not another else: head 0 with tail 2 prints the banner, then the example.
  if (tail == 1) {
    printUsage();
  } else if (tail == 2) {
    printExample();
  }
}

}  // namespace orvidan

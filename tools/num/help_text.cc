/*
 * Prints the two fixed texts of the program, its usage and its version, to standard output.
 * Neither function takes input or keeps state. The usage is one literal, whereas the version
 * number comes from ORVIDAN_VERSION, which has to be defined before this code is compiled.
 */
#include "help_text.h"

#include <cstdio>

namespace orvidan::num {

// The text is a table laid out by hand: descriptions and their continuation lines start after 25
// characters. An entry too long for that either moves its description to the next line, as `info`
// does, or has it follow after two blanks, as `--window` does. The lines stay below 80 characters.
void printHelp() {
  // Adjacent literals are joined into one string, so each needs its own \n; without it two lines
  // would run together. fputs adds no line end and reads no format, so a percent sign could stand
  // in the text undoubled. An escaped quote takes two characters here but one in the output.
  std::fputs(
      "Pouziti: orvidan-num PRIKAZ [VOLBY] SOUBOR...\n"
      "\n"
      "Prevadi bodove soubory programu ORVIDAN z textu a do textu, vypisuje jejich\n"
      "prehled a kresli je. Bodovy soubor je retezec zaznamu po 16 bytech: X a Y,\n"
      "kazde jako cislo typu double (8 bytu, little-endian), bez hlavicky.\n"
      "\n"
      "Prikazy:\n"
      "  import TEXT NUM        nacte body z textu (jeden bod na radek) do souboru NUM\n"
      "  export NUM [TEXT]      zapise body souboru NUM jako text, jeden bod na radek\n"
      "  info NUM [--cyd C] [--rd R [--whole-field]]\n"
      "                         vypise velikost, pocet bodu, meze X a Y, pocty hodnot\n"
      "                         NaN a nekonecnych, vzdalenosti k nejblizsimu sousedovi\n"
      "                         v rovine a rd pro asi 5, 10 a 20 bodu v elipse pri\n"
      "                         cyd C (vychozi 0.2) a pri cyd 1 (pomoc pri volbe rd);\n"
      "                         s --rd trasuje v pameti a vypise, co by trasovani dalo\n"
      "  plot VSTUP [STOPA] -o OBRAZEK.svg\n"
      "                         nakresli vstupni pole sedymi body a trasovane pole\n"
      "                         cervenymi body spojenymi v poradi zapisu\n"
      "  plot ZDROJ --rd R [--cyd C] [--whole-field] [--window X0,Y0,X1,Y1] -o OBR.svg\n"
      "                         trasuje v pameti a nakresli, co trasovani udelalo:\n"
      "                         netrasovane body oranzove, kazdy retezec svou carou,\n"
      "                         zacatky retezcu modre, legenda s rd, cyd a pocty\n"
      "  trace ZDROJ CIL --rd R [--cyd C] [--untraced SOUBOR] [--whole-field]\n"
      "                         trasuje jako orvidan (tytez zaznamy X, Y) bodovy\n"
      "                         soubor, text nebo LAS do .num (jen X, Y), textu s\n"
      "                         hlavickou (.csv s carkami), LAS nebo GIS; kazdy\n"
      "                         centroid ma count, chain a prumery atributu\n"
      "\n"
      "Volby:\n"
      "  -o, --output SOUBOR    vystupni obrazek prikazu plot\n"
      "      --stretch          plot: kazda osa ve svem meritku (jinak X a Y stejne)\n"
      "      --rd R             trace, info, plot: polomer trasovani (konecny, >= 0)\n"
      "      --cyd C            trace, info, plot: koeficient osy Y (vychozi 0.2)\n"
      "      --untraced SOUBOR  trace: zapise netrasovane body s jejich atributy\n"
      "      --whole-field      trace, info, plot: pruchod nekonci u nejvetsiho X, ale\n"
      "                         zacina znovu, dokud zbyva bod, ktery lze trasovat\n"
      "      --window X0,Y0,X1,Y1  plot s --rd: nakresli jen tuto cast pole\n"
      "  -h, --help             vypise tuto napovedu\n"
      "      --version          vypise verzi\n"
      "\n"
      "Text pro import: X a Y oddelene mezerami, tabulatory, carkou nebo strednikem;\n"
      "se strednikem je carka desetinna (\"1,5;2,25\"). Prazdne radky, radky\n"
      "zacinajici znakem # a prvni radek bez cisel (hlavicka) se preskakuji.\n"
      "\n"
      "Misto jmena souboru lze dat \"-\": standardni vstup nebo standardni vystup.\n"
      "Vysledny soubor vznika az po uspesnem dokonceni; pri chybe nevznikne.\n"
      "Navratovy kod: 0 pri uspechu, 1 pri jakekoli chybe.\n",
      stdout);
}

void printVersion() {
  // The version goes through %s, so it has to be a character string, not a number.
  std::printf("orvidan-num %s\n", ORVIDAN_VERSION);
  // puts ends the line itself, hence no \n here.
  std::puts("Doprovodny program projektu ORVIDAN pro bodove soubory.");
}

}  // namespace orvidan::num

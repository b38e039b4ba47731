/*
 * Prints the help and the version on standard output. The help alternates fixed Czech text with
 * the strings of the command table and the option table, so an entry added there shows up without
 * a change here. The rules on source formats, text columns, coordinate systems and exit statuses
 * are written out by hand and have to follow the code they describe.
 */
#include "help_text.h"

#include <cstdio>

#include "command_table.h"
#include "option_table.h"

namespace orvidan::num {

void printHelp() {
  // fputs adds no line end, so each literal and each table string must bring its own.
  std::fputs(
      "Pouziti: orvidan-num PRIKAZ [VOLBY] SOUBOR...\n"
      "\n"
      "Prevadi bodove soubory programu ORVIDAN z textu, LAS a formatu GIS a do nich,\n"
      "vypisuje jejich prehled a kresli je. Bodovy soubor je retezec zaznamu po 16\n"
      "bytech: X a Y, kazde jako cislo typu double (8 bytu, little-endian), bez\n"
      "hlavicky.\n"
      "\n"
      "Prikazy:\n",
      stdout);
  // The string is passed on unchecked, so every CommandSpec must set its help; it may span several
  // lines, as export's five do.
  for (const CommandSpec* command : commandTable()) std::fputs(command->help, stdout);
  std::fputs(
      "ZDROJ kazdeho prikazu je bodovy soubor (*.num), text (*.txt, *.csv, *.tsv,\n"
      "*.xyz), LAS (*.las) nebo GIS (*.gpkg, *.shp, *.geojson, *.fgb, *.kml...):\n"
      "podle volby --format, jinak podle pripony, jinak podle prvnich bytu (i z\n"
      "roury): LAS, GIS, text, a bodovy soubor, je-li to \"-\", roura nebo soubor\n"
      "o velikosti nasobku 16 bytu; co nelze urcit, se odmitne.\n"
      "\n"
      "Volby:\n",
      stdout);
  for (const OptionSpec& option : optionTable()) {
    // A null help keeps an option out of the list while it stays in the table.
    if (option.help != nullptr) std::fputs(option.help, stdout);
  }
  // Help and version have no OptionId, so their lines are written here.
  std::fputs(
      "  -h, --help             vypise tuto napovedu\n"
      "      --version          vypise verzi\n"
      "Argument volby muze nasledovat i po '=' (--x=2).\n"
      "\n"
      "Text pro import: sloupce oddelene mezerami a tabulatory, carkami nebo\n"
      "stredniky; se strednikem je carka desetinna (\"1,5;2,25\"), stejne tak\n"
      "v uvozovkach (\"1,5\"). Pole smi byt v uvozovkach podle RFC 4180. Prazdne\n"
      "radky a radky zacinajici znakem # (komentar) nebo > (hlavicka segmentu GMT)\n"
      "se preskakuji. Prvni dalsi radek bez cisel\n"
      "je hlavicka: X a Y se v ni hledaji podle jmen x/y, e/n, east/north,\n"
      "easting/northing, lon/lat, lng, long/longitude a latitude (bez ohledu na\n"
      "velikost pismen, i s jednotkou v zavorkach, napr. \"X [m]\"). Bez hlavicky je\n"
      "X 1. sloupec, Y 2. sloupec a 3. sloupec vyska Z. Ostatni sloupce import\n"
      "nepouziva.\n"
      "\n"
      "Souradnicovy system bodoveho souboru NUM lezi v souboru NUM.prj vedle nej,\n"
      "jako WKT (kod EPSG rozvede GDAL; bez GDAL zustane kod). LAS 1.4 nese system\n"
      "jako WKT, LAS 1.2 kod EPSG v klicich GeoTIFF (a WKT, je-li). Formaty GIS\n"
      "potrebuji sestavu s GDAL.\n"
      "Misto jmena souboru lze dat \"-\": standardni vstup nebo standardni vystup.\n"
      "Vysledny soubor vznika az po uspesnem dokonceni; pri chybe nevznikne.\n"
      "Prubeh (krok a procenta) ukazuje jen na terminalu a jen u prace delsi nez\n"
      "asi sekunda, nikdy do souboru nebo roury.\n"
      "Navratovy kod: 0 pri uspechu, 1 pri jakekoli chybe.\n",
      stdout);
}

void printVersion() {
  // The version is printed through %s, so ORVIDAN_VERSION must be a C string.
  std::printf("orvidan-num %s\n", ORVIDAN_VERSION);
  // Unlike fputs, puts ends the line itself.
  std::puts("Doprovodny program projektu ORVIDAN pro bodove soubory.");
}

}  // namespace orvidan::num

#include "help_text.h"

#include <cstdio>

namespace orvidan::num {

void printHelp() {
  std::fputs(
      "Pouziti: orvidan-num PRIKAZ [VOLBY] SOUBOR...\n"
      "\n"
      "Prevadi bodove soubory programu ORVIDAN z textu, LAS a formatu GIS a do nich,\n"
      "vypisuje jejich prehled a kresli je. Bodovy soubor je retezec zaznamu po 16\n"
      "bytech: X a Y, kazde jako cislo typu double (8 bytu, little-endian), bez\n"
      "hlavicky.\n"
      "\n"
      "Prikazy:\n"
      "  import ZDROJ NUM       nacte body ze zdroje do souboru NUM; zdroj je soubor\n"
      "                         LAS (podle prvnich bytu), GIS (*.gpkg, *.shp,\n"
      "                         *.geojson, *.fgb, CSV:SOUBOR.csv jako CSV ve formatu\n"
      "                         GDAL, nebo cokoli s volbou --layer) nebo text\n"
      "  export ZDROJ [CIL]     zapise body zdroje do cile: *.las jako LAS,\n"
      "                         *.gpkg, *.shp, *.geojson, *.fgb jako vrstvu bodu GIS,\n"
      "                         jinak jako text, jeden bod na radek (bez cile na\n"
      "                         standardni vystup); bodovy soubor nese jen X a Y\n"
      "  info ZDROJ             vypise velikost, pocet bodu, souradnicovy system, meze\n"
      "                         X a Y, pocty NaN a nekonecen, vzdalenosti sousedu\n"
      "                         a rd pro 5, 10 a 20 bodu v elipse; s --rd co by dalo\n"
      "                         trasovani\n"
      "  plot VSTUP [STOPA] -o OBRAZEK.svg\n"
      "                         nakresli vstupni pole sedymi body a trasovane pole\n"
      "                         cervenymi body spojenymi v poradi zapisu\n"
      "  plot ZDROJ --rd R -o OBRAZEK.svg\n"
      "                         nakresli, co trasovani udelalo (retezce, netrasovane)\n"
      "  trace ZDROJ CIL --rd R trasuje jako orvidan; centroidy s count, chain\n"
      "                         a prumery atributu do .num, textu, LAS nebo GIS\n"
      "ZDROJ prikazu export, info, plot a trace je bodovy soubor, LAS, GIS nebo text\n"
      "(*.txt, *.csv, *.tsv, *.xyz), jako u importu.\n"
      "\n"
      "Volby:\n"
      "      --x SLOUPEC        text: sloupec X, jmeno v hlavicce nebo cislo od 1\n"
      "      --y SLOUPEC        text: sloupec Y, jmeno v hlavicce nebo cislo od 1\n"
      "      --layer JMENO      import, trace: vrstva zdroje GIS s vice vrstvami\n"
      "      --crs SYSTEM       import, export: souradnicovy system, EPSG:cislo, WKT\n"
      "                         nebo @SOUBOR s nim; ma prednost pred systemem zdroje\n"
      "      --crs-of NUM       import, export: system jineho bodoveho souboru NUM\n"
      "      --las-version V    export do LAS: 1.4 (vychozi, format bodu 6) nebo 1.2\n"
      "                         (format bodu 1)\n"
      "      --scale S          export do LAS: meritko souradnic (vychozi 0.001)\n"
      "  -o, --output SOUBOR    vystupni obrazek prikazu plot\n"
      "      --stretch          plot: kazda osa ve svem meritku (jinak X a Y stejne)\n"
      "      --rd R, --cyd C    trace, info, plot: polomer a koeficient osy Y (0.2)\n"
      "      --untraced SOUBOR  trace: zapise netrasovane body\n"
      "      --whole-field      trace, info, plot: trasuje cele pole, ne jen po max. X\n"
      "      --window X0,Y0,X1,Y1  plot s --rd: jen tato cast pole\n"
      "  -h, --help             vypise tuto napovedu\n"
      "      --version          vypise verzi\n"
      "Argument volby muze nasledovat i po '=' (--x=2).\n"
      "\n"
      "Text pro import: sloupce oddelene mezerami a tabulatory, carkami nebo\n"
      "stredniky; se strednikem je carka desetinna (\"1,5;2,25\"), stejne tak\n"
      "v uvozovkach (\"1,5\"). Pole smi byt v uvozovkach podle RFC 4180. Prazdne\n"
      "radky a radky zacinajici znakem # se preskakuji. Prvni dalsi radek bez cisel\n"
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
  std::printf("orvidan-num %s\n", ORVIDAN_VERSION);
  std::puts("Doprovodny program projektu ORVIDAN pro bodove soubory.");
}

}  // namespace orvidan::num

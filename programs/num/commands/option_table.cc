/*
 * Holds the option table as constant data and hands it out through optionTable() as a read-only
 * view. A row ties an OptionId to the words that select it, to whether an argument follows, to the
 * command named first in messages and to its help text. The rows don't decide which commands
 * accept an option: plot_command.cc and trace_command.cc list OptionIds of their own, so a new
 * option needs a row here and an entry in the list of a command that takes it.
 */
#include "option_table.h"

namespace orvidan::num {
namespace {

// Only -o has a second word, so the other rows end their words with null, and only --stretch and
// --whole-field stand without an argument. The home is the first command, not the sole one:
// --format says "import" though plot and trace list it too. --cyd has null help because the text
// of --rd describes both.
constexpr OptionSpec kOptions[] = {
    {OptionId::format, {"--format", nullptr}, true, "import",
     "      --format F         format zdroje: num, text, las nebo gis; jinak podle\n"
     "                         pripony, pak podle obsahu (viz orvidan-num(1))\n"},
    {OptionId::x, {"--x", nullptr}, true, "import",
     "      --x SLOUPEC        text: sloupec X, jmeno v hlavicce nebo cislo od 1\n"},
    {OptionId::y, {"--y", nullptr}, true, "import",
     "      --y SLOUPEC        text: sloupec Y, jmeno v hlavicce nebo cislo od 1\n"},
    {OptionId::layer, {"--layer", nullptr}, true, "import",
     "      --layer JMENO      vrstva zdroje GIS s vice vrstvami bodu\n"},
    {OptionId::crs, {"--crs", nullptr}, true, "import",
     "      --crs SYSTEM       import, export: souradnicovy system, EPSG:cislo, WKT\n"
     "                         nebo @SOUBOR s nim; ma prednost pred systemem zdroje\n"},
    {OptionId::crsOf, {"--crs-of", nullptr}, true, "import",
     "      --crs-of ZDROJ     import, export: system jineho zdroje (bodoveho souboru\n"
     "                         z jeho ZDROJ.prj, LAS nebo GIS z nej sameho)\n"},
    {OptionId::lasVersion, {"--las-version", nullptr}, true, "export",
     "      --las-version V    export do LAS: 1.4 (vychozi, format bodu 6) nebo 1.2\n"
     "                         (format bodu 1)\n"},
    {OptionId::scale, {"--scale", nullptr}, true, "export",
     "      --scale S          export do LAS: meritko souradnic (jinak podle systemu\n"
     "                         a hustoty pole, 1e-7 ve stupnich, 0.001 v metrech)\n"},
    {OptionId::output, {"-o", "--output"}, true, "plot",
     "  -o, --output SOUBOR    vystupni obrazek prikazu plot\n"},
    {OptionId::stretch, {"--stretch", nullptr}, false, "plot",
     "      --stretch          plot: kazda osa ve svem meritku (jinak X a Y stejne)\n"},
    {OptionId::rd, {"--rd", nullptr}, true, "trace",
     "      --rd R, --cyd C    trace, info, plot: polomer a koeficient osy Y (0.2)\n"},
    {OptionId::cyd, {"--cyd", nullptr}, true, "trace", nullptr},
    {OptionId::untraced, {"--untraced", nullptr}, true, "trace",
     "      --untraced SOUBOR  trace: zapise netrasovane body\n"},
    {OptionId::wholeField, {"--whole-field", nullptr}, false, "trace",
     "      --whole-field      trace, info, plot: trasuje cele pole, ne jen po max. X\n"},
    {OptionId::window, {"--window", nullptr}, true, "plot",
     "      --window X0,Y0,X1,Y1  plot s --rd: jen tato cast pole\n"},
    {OptionId::to, {"--to", nullptr}, true, "trace",
     "      --to SLOZKA        trace: davka, kazdy ZDROJ do SLOZKA pod svym jmenem\n"},
    {OptionId::as, {"--as", nullptr}, true, "trace",
     "      --as PRIPONA       trace s --to: cile s touto priponou (num, csv, las, gpkg...)\n"},
    {OptionId::jobs, {"--jobs", nullptr}, true, "trace",
     "      --jobs N           trace s --to: nejvys N souboru naraz (vychozi: pocet CPU)\n"},
};

}  // namespace

// The array has static storage, so the span stays valid for the whole run and callers may keep
// pointers to its rows.
std::span<const OptionSpec> optionTable() { return kOptions; }

}  // namespace orvidan::num

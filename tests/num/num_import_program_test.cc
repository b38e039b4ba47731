// Whole-program tests of orvidan-num's import and export with named and
// numbered columns, the choice of format, and the coordinate system's
// sidecar: standard output and error, exit status and files byte for byte.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::fileExists;
using orvidan::testing::namesIn;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::writeFile;

using NumImport = NumRunTest;

// Prefix of each message expected on standard error. Most tests compare the whole stream with it,
// so one more line or a changed order of lines fails them.
const std::string kProgram = "orvidan-num: ";

// One import of a text: the source, the options, and what comes of it.
struct TextCase {
  // GoogleTest makes this part of the test's name, so it must be unique within its suite and hold
  // only letters, digits and underscores.
  const char* name;
  // A std::string and not a C string, because one case holds a NUL byte in the middle.
  std::string text;
  // Appended after "import in.txt out.num", so they follow both file names on the command line.
  std::vector<std::string> options;
  std::vector<orvidan::testing::Point> points;  // the records written, when it succeeds
  // Its being empty is what marks a case as a success. Empty points do not mean failure: an empty
  // source succeeds with zero records.
  std::string error = "";                       // else the error, after "orvidan-num: Chyba: "
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TextCase. Without it a failing case would be shown as a dump of the struct rather than by name.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

// The last argument of both instantiations below; it gives names such as
// Columns/NumImportText.WritesThePointsOrNothing/SwappedHeader instead of a running number, so a
// single case can be picked with a filter.
std::string caseName(const ::testing::TestParamInfo<TextCase>& c) { return c.param.name; }

class NumImportText : public NumImport, public ::testing::WithParamInterface<TextCase> {};

// One body serves both suites, and c.error picks the branch: either exit status 0, the count
// message and exact records, or exit status 1, the error alone and no new file.
TEST_P(NumImportText, WritesThePointsOrNothing) {
  const TextCase& c = GetParam();
  writeFile(scratch.file("in.txt"), c.text);
  std::vector<std::string> args = {"import", "in.txt", "out.num"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const ProgramResult result = run(args);
  // Holds for success and failure alike: messages go to standard error, because standard output
  // can itself be the target of an import.
  EXPECT_EQ(result.out, "");
  if (c.error.empty()) {
    EXPECT_EQ(result.status, 0);
    const std::size_t n = c.points.size();
    // Czech has three forms, and the verb and participle change with the noun: 1 takes "nacten 1
    // bod", 2 to 4 take "nacteny 3 body", and 0 or 5 and more take "nacteno 0 bodu", which the
    // empty source reaches.
    const std::string counted =
        n == 1             ? "nacten 1 bod ze souboru 'in.txt', zapsan"
        : n >= 2 && n <= 4 ? "nacteny " + std::to_string(n) + " body ze souboru 'in.txt', zapsany"
                           : "nacteno " + std::to_string(n) + " bodu ze souboru 'in.txt', zapsano";
    EXPECT_EQ(result.err, kProgram + counted + " do 'out.num'\n");
    // Compared inside EXPECT_TRUE, so a mismatch does not print binary records into the test log.
    EXPECT_TRUE(readFile(scratch.file("out.num")) == encodePoints(c.points));
  } else {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kProgram + "Chyba: " + c.error + "\n");
    // The directory must hold the source alone, so a half-written out.num, a temporary file or a
    // sidecar left behind fails the case too.
    EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"in.txt"});
  }
}

// Points are listed as X then Y, whatever the column order: "y,x" over "10,1" gives {1, 10}. Units
// after names are no columns, so "X [m] Y [m] Z [m]" names three, but a quoted "(m)" is one and
// moves Y to the third, giving {1, 3}. Chosen names ignore case, numbers count from 1, and a
// quoted "1,5" is 1.5. In MarkBeforeNumbers the literal is split because the escape \xBF would
// otherwise take the digit 1 into itself.
INSTANTIATE_TEST_SUITE_P(
    Columns, NumImportText,
    ::testing::Values(
        TextCase{"SwappedHeader", "y,x\n10,1\n20,2\n", {}, {{1, 10}, {2, 20}}},
        TextCase{"IdXYQuotedWithMarkAndCrLf",
                 "\xEF\xBB\xBF\"id\",\"x\",\"y\"\r\n\"P 1\",\"1,5\",\"-2\"\r\nP2,3,4,\r\n", {},
                 {{1.5, -2}, {3, 4}}},
        TextCase{"XYZWithoutHeader", "1 2 3\n4 5 6\n", {}, {{1, 2}, {4, 5}}},
        TextCase{"MarkBeforeNumbers", "\xEF\xBB\xBF" "1 2\n", {}, {{1, 2}}},
        TextCase{"TabsAndSpellings", "Station\tNorthing\tEasting\nA\t5\t7\n", {}, {{7, 5}}},
        TextCase{"UnitsAfterBlankSeparatedNames", "X [m] Y [m] Z [m]\n1 2 3\n", {}, {{1, 2}}},
        TextCase{"UnitsAfterTabSeparatedNames", "Easting (m)\tNorthing (m)\tH\n1\t2\t3\n", {},
                 {{1, 2}}},
        TextCase{"TwoNamesWithUnits", "Easting (m)\tNorthing (m)\n1\t2\n", {}, {{1, 2}}},
        TextCase{"QuotedUnitIsAColumn", "X \"(m)\" Y\n1 2 3\n", {}, {{1, 3}}},
        TextCase{"ChosenByName", "a;b;c\n1;2;3\n", {"--x", "C", "--y=a"}, {{3, 1}}},
        TextCase{"ChosenByNumber", "1 2 3\n", {"--x=3", "--y", "1"}, {{3, 1}}},
        TextCase{"EmptySourceGivesAnEmptyFile", "", {}, {}}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Errors, NumImportText,
    ::testing::Values(
        TextCase{"HeaderWithoutXY", "id,a,b\n1,2,3\n", {}, {},
                 "soubor 'in.txt', radek 1: hlavicka nejmenuje sloupce X a Y (nalezeno: id, a, "
                 "b); zvolte sloupce volbami --x a --y"},
        TextCase{"HeaderWithoutY", "# field\nx,b\n1,2\n", {}, {},
                 "soubor 'in.txt', radek 2: hlavicka nejmenuje sloupec Y (nalezeno: x, b); "
                 "zvolte sloupce volbami --x a --y"},
        TextCase{"UnknownName", "x,y\n1,2\n", {"--y", "north"}, {},
                 "soubor 'in.txt', radek 1: hlavicka nema sloupec 'north' volby --y "
                 "(nalezeno: x, y)"},
        TextCase{"NameWithoutHeader", "1 2\n", {"--x", "east"}, {},
                 "soubor 'in.txt', radek 1: text nema hlavicku, sloupec volby --x lze zvolit "
                 "jen cislem"},
        TextCase{"SameColumn", "1 2\n", {"--y", "1"}, {},
                 "soubor 'in.txt': X a Y nemohou byt tentyz sloupec 1"},
        TextCase{"BadLineUnderAHeader", "id,x,y\nA,1,2\nB,3\n", {}, {},
                 "soubor 'in.txt', radek 3: chybi sloupec 3 s Y (radek ma jen 2 sloupce), "
                 "nalezeno >B,3<"},
        TextCase{"ChosenColumnBeyondTheLine", "1 2 3\n4 5 6\n", {"--y", "9"}, {},
                 "soubor 'in.txt', radek 1: chybi sloupec 9 s Y, zvoleny volbou --y (radek ma "
                 "jen 3 sloupce), nalezeno >1 2 3<"},
        TextCase{"ControlBytesOnTheFirstLine", std::string("\x01\x02 \0z\n1 2\n", 9), {}, {},
                 "soubor 'in.txt', radek 1: ocekavana dve cisla X a Y, nalezeno >?? ?z<"},
        TextCase{"OnlyAHeader", "x,y\n", {}, {},
                 "soubor 'in.txt' neobsahuje zadny bod, jen hlavicku, komentare nebo prazdne "
                 "radky; nic se nezapisuje"},
        TextCase{"OnlyComments", "# nothing yet\n\n", {}, {},
                 "soubor 'in.txt' neobsahuje zadny bod, jen hlavicku, komentare nebo prazdne "
                 "radky; nic se nezapisuje"}),
    caseName);

// GMT's multi-segment text, as `gmt coast -M` and survey exports write it:
// the '>' segment headers and '#' comments are skipped and counted; trace
// and info read it as import does.
TEST_F(NumImport, GmtSegmentHeadersAreSkippedAndCounted) {
  // Three lines start a segment: one with text after '>', a bare one, and one indented by blanks,
  // which counts as well. The coordinates are separated by a blank in some lines and by a tab in
  // another.
  writeFile(scratch.file("cz.txt"),
            "# @VGMT1.0 @GLINESTRING\n> Border Bin # 13694, Level 1\n14.26 51\n14.27 51.01\n"
            ">\n12.5\t50.5\n  > -Z3\n13 50\n");
  const ProgramResult result = run({"import", "cz.txt", "cz.num"});
  EXPECT_EQ(result.status, 0);
  // The note on skipped lines comes before the count of points, and the 4 points include neither
  // headers nor the comment.
  EXPECT_EQ(result.err, kProgram + "soubor 'cz.txt': preskoceny 3 hlavicky segmentu (radky '>') a "
                                   "1 komentar (radky '#')\n" +
                            kProgram + "nacteny 4 body ze souboru 'cz.txt', zapsany do 'cz.num'\n");
  EXPECT_EQ(readFile(scratch.file("cz.num")),
            encodePoints({{14.26, 51}, {14.27, 51.01}, {12.5, 50.5}, {13, 50}}));
  const ProgramResult traced = run({"trace", "cz.txt", "t.num", "--rd", "0.001"});
  EXPECT_EQ(traced.status, 0) << traced.err;
  // rfind from position 0 can match only at the very start, so this checks that the note comes
  // first and leaves trace's later output open.
  EXPECT_EQ(traced.err.rfind(kProgram + "soubor 'cz.txt': preskoceny 3 hlavicky", 0), 0u);
}

// The point file and the text given in the wrong order: the text must stay.
TEST_F(NumImport, SwappedNamesLeaveTheTextAlone) {
  const std::string records = encodePoints({{1.5, 2}, {3, 4}, {5, 6}});
  writeFile(scratch.file("points.num"), records);
  writeFile(scratch.file("notes.txt"), "my notes\n");
  // The target's name is enough for the refusal: its ending belongs to the text format, and import
  // writes only point files.
  const ProgramResult result = run({"import", "points.num", "notes.txt"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, kProgram + "Chyba: cil prikazu import je bodovy soubor, jmeno "
                                   "'notes.txt' ale patri formatu text; do jinych formatu "
                                   "zapisuje prikaz export\n");
  // The content is checked besides the names below, since a list of names would not show a file
  // that was emptied or overwritten.
  EXPECT_EQ(readFile(scratch.file("notes.txt")), "my notes\n");
  EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"notes.txt", "points.num"}));
}

// A refused first line is reported before the rest of the input is there:
// the pipe stays open while the program has already ended.
TEST_F(NumImport, ARefusedFirstLineIsReportedAtOnce) {
  // A header without X and Y, then 64 MiB (67108864 bytes) of digits with no newline. That is far
  // more than a pipe holds, so the writer cannot hand it all over unless the program reads on.
  const std::string big = "a b c\n" + std::string(64 << 20, '1');
  const ProgramResult result = runWithInput({"import", "-", "out.num"}, big);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, kProgram + "Chyba: soubor 'standardni vstup', radek 1: hlavicka "
                                   "nejmenuje sloupce X a Y (nalezeno: a, b, c); zvolte sloupce "
                                   "volbami --x a --y\n");
}

// A pipe that starts as LAS goes to the LAS reader, which reads it once.
TEST_F(NumImport, ALasFileInAPipeGoesToTheLasReader) {
  // The signature and four NUL bytes, with the length given because a plain literal would end at
  // the first NUL. A pipe cannot be rewound, so the bytes looked at to choose the reader must also
  // reach the LAS reader, which then finds its header cut short.
  const ProgramResult result =
      runWithInput({"import", "-", "out.num"}, std::string("LASF\0\0\0\0", 8));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, kProgram + "Chyba: soubor 'standardni vstup' je zkraceny: konci uvnitr "
                                   "hlavicky LAS\n");
  EXPECT_FALSE(fileExists(scratch.file("out.num")));
}

// The reader is chosen by the source's first bytes or name, not by the text
// reader's verdict; its own messages belong to the LAS and GIS readers.
TEST_F(NumImport, LasAndGisSourcesGoToTheirReaders) {
  // The ending .dat says nothing about the format, so only the first four bytes can lead to the
  // LAS reader.
  writeFile(scratch.file("scan.dat"), std::string("LASF", 4) + std::string(400, '\0'));
  // This and the next file hold text that import would accept. A run that fails therefore shows
  // that the text reader was not used: here the name decides, for layers.txt the option --layer.
  writeFile(scratch.file("field.gpkg"), "x y\n1 2\n");
  writeFile(scratch.file("layers.txt"), "x y\n1 2\n");
  const std::vector<std::vector<std::string>> runs = {
      {"import", "scan.dat", "out.num"},
      {"import", "field.gpkg", "out.num"},
      {"import", "layers.txt", "out.num", "--layer", "points"}};
  for (const auto& args : runs) {
    const ProgramResult result = run(args);
    EXPECT_EQ(result.status, 1) << args[1];
    // Only the text reader's phrase is ruled out, so the test does not depend on the wording of
    // the other readers.
    EXPECT_EQ(result.err.find("ocekavana dve cisla"), std::string::npos) << result.err;
    EXPECT_FALSE(fileExists(scratch.file("out.num"))) << args[1];
  }
  // The message calls scan.dat a LAS file, so the source's format is found out before the column
  // options are judged against it.
  const ProgramResult columns = run({"import", "scan.dat", "out.num", "--x", "1"});
  EXPECT_EQ(columns.status, 1);
  EXPECT_EQ(columns.err,
            kProgram + "Chyba: volby --x a --y plati jen pro text, 'scan.dat' je soubor LAS\n");
}

// The steps share one directory and their order matters: field.num is imported three times, with a
// code, with a WKT file and with no system, and other.num must take its system before the last of
// these removes it.
TEST_F(NumImport, TheCoordinateSystemGoesIntoTheSidecarAndInfoNamesIt) {
  writeFile(scratch.file("in.txt"), "x y\n1 2\n");
  const std::string wkt =
      "PROJCS[\"S-JTSK / Krovak East North\",GEOGCS[\"S-JTSK\",DATUM[\"D\"]]]";
  // Two newlines end this file, but the sidecar is expected with one: blank space at the end is
  // trimmed and a single newline added.
  writeFile(scratch.file("krovak.prj"), wkt + "\n\n");

  // With GDAL the code is kept as GDAL's WKT of it; without, as it is.
  const ProgramResult epsg = run({"import", "in.txt", "field.num", "--crs", "epsg:5514"});
  EXPECT_EQ(epsg.status, 0);
  // The code was typed in lower case as "epsg:5514"; a build without GDAL still stores and reports
  // it in capitals.
  const std::string stored = ORVIDAN_HAVE_GDAL ? "S-JTSK / Krovak East North" : "EPSG:5514";
  EXPECT_EQ(epsg.err, kProgram + "nacten 1 bod ze souboru 'in.txt', zapsan do 'field.num'\n" +
                          kProgram + "souradnicovy system '" + stored +
                          "' ulozen do 'field.num.prj'\n");
  if (ORVIDAN_HAVE_GDAL) {
    // Only the beginning is compared, because the rest of the WKT is GDAL's own and can differ
    // between its versions.
    EXPECT_EQ(readFile(scratch.file("field.num.prj")).rfind("PROJCS[\"S-JTSK / Krovak East North\"", 0),
              0u);
  } else {
    EXPECT_EQ(readFile(scratch.file("field.num.prj")), "EPSG:5514\n");
  }

  const ProgramResult fromFile = run({"import", "in.txt", "field.num", "--crs", "@krovak.prj"});
  EXPECT_EQ(fromFile.status, 0);
  // The text is kept as given in builds with GDAL too, although this WKT is cut down to a few
  // names; it is not replaced by GDAL's form.
  EXPECT_EQ(readFile(scratch.file("field.num.prj")), wkt + "\n");
  const ProgramResult info = run({"info", "field.num"});
  EXPECT_EQ(info.status, 0);
  // The output is cut before "Velikost", so the test fixes the file and system lines and their
  // order but not the lines on size and content.
  EXPECT_EQ(info.out.substr(0, info.out.find("Velikost")),
            "Soubor: field.num\nSouradnicovy system: S-JTSK / Krovak East North\n");

  const ProgramResult taken = run({"import", "in.txt", "other.num", "--crs-of", "field.num"});
  EXPECT_EQ(taken.status, 0);
  EXPECT_EQ(readFile(scratch.file("other.num.prj")), wkt + "\n");

  // A new import without a system removes the sidecar of the former one.
  const ProgramResult plain = run({"import", "in.txt", "field.num"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, kProgram + "nacten 1 bod ze souboru 'in.txt', zapsan do 'field.num'\n" +
                           kProgram +
                           "odstranen soubor 'field.num.prj' s drivejsim souradnicovym systemem\n");
  // Only the sidecar of the file being written goes away; other.num.prj, taken from it earlier,
  // stays.
  EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"field.num", "in.txt", "krovak.prj",
                                                            "other.num", "other.num.prj"}));

  // Standard output has no name to put a sidecar beside. The system is dropped with a warning and
  // the run still succeeds, with nothing but the records on standard output.
  const ProgramResult piped = run({"import", "in.txt", "-", "--crs", "EPSG:4326"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, encodePoints({{1, 2}}));
  EXPECT_EQ(piped.err,
            kProgram + "nacten 1 bod ze souboru 'in.txt', zapsan do 'standardni vystup'\n" +
                kProgram +
                "Varovani: souradnicovy system se k 'standardni vystup' neuklada, neni to "
                "obycejny soubor\n");
}

TEST_F(NumImport, CoordinateSystemsThatCannotBeHadFailTheRun) {
  writeFile(scratch.file("in.txt"), "1 2\n");
  // Written without a sidecar on purpose: the --crs-of case below needs a point file that has no
  // system.
  writeFile(scratch.file("field.num"), encodePoints({{1, 2}}));
  writeFile(scratch.file("junk.prj"), "not a system");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The last two cases show that an option the target format cannot use is refused, not silently
  // ignored. None of the cases depends on GDAL, so the same messages are expected in builds
  // without it.
  const Case cases[] = {
      {{"import", "in.txt", "out.num", "--crs", "@junk.prj"},
       "soubor 'junk.prj' neobsahuje souradnicovy system (EPSG:cislo nebo WKT), nalezeno 'not a "
       "system'"},
      {{"import", "in.txt", "out.num", "--crs", "@missing.prj"},
       "nelze otevrit soubor 'missing.prj' (soubor nebo adresar neexistuje)"},
      {{"export", "field.num", "out.gpkg", "--crs-of", "field.num"},
       "soubor 'field.num' nema souradnicovy system (chybi 'field.num.prj')"},
      {{"export", "field.num", "out.txt", "--crs", "EPSG:4326"},
       "text souradnicovy system nenese; volby --crs a --crs-of plati jen pro export do LAS, "
       "GIS a bodoveho souboru"},
      {{"export", "field.num", "out.txt", "--scale", "0.01"},
       "volby --las-version a --scale plati jen pro export do LAS (SOUBOR.las)"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, kProgram + "Chyba: " + c.error + "\n");
    // All cases run in the same directory, so each must leave exactly the three inputs; a target
    // left by one would also fail those after it.
    EXPECT_EQ(namesIn(scratch.path()),
              (std::set<std::string>{"field.num", "in.txt", "junk.prj"}));
  }
}

}  // namespace
}  // namespace orvidan::num

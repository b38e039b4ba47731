// Whole-program tests: orvidan-num run like a user runs it, with its standard
// output and error, exit status and files compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <set>
#include <cstring>
#include <string>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::decodePoints;
using orvidan::testing::encodePoints;
using orvidan::testing::fileExists;
using orvidan::testing::ProgramResult;
using orvidan::testing::namesIn;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::writeFile;

using NumProgram = NumRunTest;

// The points of "field.txt" and their records.
const std::string kFieldText = "x;y\n0;0\n# a comment\n1,5;-2\n\n4;1e-3\n";
// The text runs through the forms import reads: a header, a # line, a blank line, ';' between
// columns with a decimal comma, and an exponent. Three lines hold points, so "1,5;-2" becomes
// (1.5, -2) and "4;1e-3" becomes (4, 0.001). A record takes 16 bytes, 48 in total. Change both
// constants together, as many tests below compare one against the other.
const std::string kFieldRecords = encodePoints({{0, 0}, {1.5, -2}, {4, 0.001}});

TEST_F(NumProgram, HelpAndVersionGoToStandardOutput) {
  // Help wins over other complaints about the command line: "import a -h" lacks its second file
  // and "plot --help" its picture, yet both must end with status 0.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"-h"}, {"plot", "--help"}, {"import", "a", "-h"}}) {
    const ProgramResult result = run(args);
    EXPECT_EQ(result.status, 0);
    // rfind with position 0 can match only at the very start, so this is a starts-with check that
    // leaves the rest of the help text free to change.
    EXPECT_EQ(result.out.rfind("Pouziti: orvidan-num PRIKAZ [VOLBY] SOUBOR...\n", 0), 0u)
        << result.out;
    EXPECT_EQ(result.err, "");
  }
  const ProgramResult version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "orvidan-num 3.0\nDoprovodny program projektu ORVIDAN pro bodove soubory.\n");
  EXPECT_EQ(version.err, "");
}

// A command line that must be refused. args leaves out the program's name, and error leaves out
// the hint line, which the test itself appends.
struct UsageCase {
  std::vector<std::string> args;
  std::string error;  // the first line on standard error
};

// GoogleTest finds this function through the namespace of its argument and uses it to print the
// parameter, so a failure shows the command line as typed instead of the raw bytes of the struct.
// It has to stay in the namespace of UsageCase.
void PrintTo(const UsageCase& c, std::ostream* out) {
  *out << "orvidan-num";
  for (const std::string& arg : c.args) *out << ' ' << arg;
}

// Joins the scratch directory and run() of the fixture with a parameter, as TEST_P needs both.
// GoogleTest builds a new fixture object for each case.
class NumUsage : public NumProgram, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(NumUsage, IsRefusedWithStatusOneAndAHint) {
  // The input that many cases name does exist, so those cannot fail for want of it. Other names,
  // such as a.txt or other.num, do not exist: their cases pass only if the command line is judged
  // before files are opened.
  writeFile(scratch.file("field.num"), kFieldRecords);
  const ProgramResult result = run(GetParam().args);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, GetParam().error + "\norvidan-num: Zkuste 'orvidan-num --help'.\n");
  // The directory must still hold just the input, which shows that a refused command line creates
  // no output such as b.num or a.las.
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"field.num"});
}

// The cases go from missing and surplus files through unknown options and missing arguments to bad
// values and options of another command. Columns count from 1, so --y=0 is refused, and --cyd
// takes neither -0.5 nor nan. An option given to the wrong command is quoted as typed, which is
// why '--crs-of=a.num' keeps its value in the message. A new case should hold a single fault, or
// its result depends on the order of the checks.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, NumUsage,
    ::testing::Values(
        UsageCase{{}, "orvidan-num: Chyba: chybi prikaz"},
        UsageCase{{"convert", "field.num"}, "orvidan-num: Chyba: neznamy prikaz 'convert'"},
        UsageCase{{"info"}, "orvidan-num: Chyba: prikaz info potrebuje vic souboru"},
        UsageCase{{"import", "field.txt"}, "orvidan-num: Chyba: prikaz import potrebuje vic souboru"},
        UsageCase{{"info", "field.num", "other.num"},
                  "orvidan-num: Chyba: prilis mnoho souboru pro prikaz info"},
        UsageCase{{"export", "field.num", "a.txt", "b.txt"},
                  "orvidan-num: Chyba: prilis mnoho souboru pro prikaz export"},
        UsageCase{{"info", "--verbose", "field.num"},
                  "orvidan-num: Chyba: neznama volba '--verbose'"},
        UsageCase{{"export", "field.num", "-o", "a.txt"},
                  "orvidan-num: Chyba: volba '-o' patri jen k prikazu plot"},
        UsageCase{{"plot", "field.num"},
                  "orvidan-num: Chyba: prikaz plot potrebuje vystupni obrazek: -o SOUBOR.svg"},
        UsageCase{{"plot", "field.num", "-o"}, "orvidan-num: Chyba: volba -o nema argument"},
        UsageCase{{"info", "field.num", "--cyd"}, "orvidan-num: Chyba: volba --cyd nema argument"},
        UsageCase{{"info", "field.num", "--cyd=-0.5"},
                  "orvidan-num: Chyba: volba --cyd: '-0.5' neni nezaporne konecne cislo"},
        UsageCase{{"info", "field.num", "--cyd", "nan"},
                  "orvidan-num: Chyba: volba --cyd: 'nan' neni nezaporne konecne cislo"},
        UsageCase{{"export", "field.num", "--cyd", "1"},
                  "orvidan-num: Chyba: volba '--cyd' patri jen k prikazum trace, info a plot"},
        UsageCase{{"import", "a.txt", "b.num", "--x"}, "orvidan-num: Chyba: volba --x nema argument"},
        UsageCase{{"import", "a.txt", "b.num", "--y=0"},
                  "orvidan-num: Chyba: volba --y: ocekavano jmeno sloupce nebo jeho cislo od 1, "
                  "nalezeno '0'"},
        UsageCase{{"import", "a.txt", "b.num", "--crs", "EPSG:"},
                  "orvidan-num: Chyba: volba --crs: ocekavano EPSG:cislo, text WKT nebo @SOUBOR, "
                  "nalezeno 'EPSG:'"},
        UsageCase{{"import", "a.txt", "b.num", "--crs", "EPSG:1", "--crs-of", "c.num"},
                  "orvidan-num: Chyba: volby --crs a --crs-of nelze pouzit spolu"},
        UsageCase{{"export", "field.num", "a.las", "--las-version", "1.3"},
                  "orvidan-num: Chyba: volba --las-version: ocekavano 1.2 nebo 1.4, nalezeno "
                  "'1.3'"},
        UsageCase{{"export", "field.num", "a.las", "--scale=-0.01"},
                  "orvidan-num: Chyba: volba --scale: ocekavano kladne cislo, nalezeno '-0.01'"},
        UsageCase{{"export", "field.num", "--x", "1"},
                  "orvidan-num: Chyba: volba '--x' patri jen k prikazum import a trace"},
        UsageCase{{"import", "a.txt", "b.num", "--scale", "1"},
                  "orvidan-num: Chyba: volba '--scale' patri jen k prikazu export"},
        UsageCase{{"info", "field.num", "--crs-of=a.num"},
                  "orvidan-num: Chyba: volba '--crs-of=a.num' patri jen k prikazum import a "
                  "export"}));

TEST_F(NumProgram, ImportWritesTheRecordsAndSaysHowMany) {
  writeFile(scratch.file("field.txt"), kFieldText);
  const ProgramResult result = run({"import", "field.txt", "field.num"});
  EXPECT_EQ(result.status, 0);
  // The report goes to standard error because standard output may have to carry the records
  // themselves, as it does for the target "-".
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "orvidan-num: nacteny 3 body ze souboru 'field.txt', zapsany do 'field.num'\n");
  EXPECT_EQ(readFile(scratch.file("field.num")), kFieldRecords);
  // Nothing but the input and the result may remain, so a temporary file left behind would fail
  // here.
  EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"field.num", "field.txt"}));
}

TEST_F(NumProgram, ImportReadsAPipeAndWritesAPipe) {
  const ProgramResult toFile = runWithInput({"import", "-", "field.num"}, kFieldText);
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.err,
            "orvidan-num: nacteny 3 body ze souboru 'standardni vstup', zapsany do 'field.num'\n");
  EXPECT_EQ(readFile(scratch.file("field.num")), kFieldRecords);

  // With "-" as the target, standard output must be exactly the 48 bytes of the three records. A
  // message mixed into it would corrupt the point file for the next program in a pipe.
  const ProgramResult toPipe = runWithInput({"import", "-", "-"}, kFieldText);
  EXPECT_EQ(toPipe.status, 0);
  EXPECT_EQ(toPipe.out, kFieldRecords);
}

TEST_F(NumProgram, DoubleHyphenEndsTheOptions) {
  writeFile(scratch.file("-field.txt"), kFieldText);
  // After "--" a leading hyphen no longer marks an option: "-field.txt" is the input and "--help"
  // the name of the result. Without the "--", the last word would print the help and write no
  // file.
  const ProgramResult result = run({"import", "--", "-field.txt", "--help"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readFile(scratch.file("--help")), kFieldRecords);
}

TEST_F(NumProgram, AFailedImportNamesTheLineAndLeavesNoFile) {
  writeFile(scratch.file("field.txt"), "1 2\n3 4\n\n5 six\n8 9\n");
  writeFile(scratch.file("kept.num"), "old");
  // One target does not exist and the other does. The first must not be created, and the second
  // must keep its old contents, so the target may not be truncated before the whole input has
  // proved readable.
  for (const char* target : {"field.num", "kept.num"}) {
    const ProgramResult result = run({"import", "field.txt", target});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "orvidan-num: Chyba: soubor 'field.txt', radek 4: ocekavana dve cisla X a Y, "
              "nalezeno >5 six<\n");
  }
  EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"field.txt", "kept.num"}));
  EXPECT_EQ(readFile(scratch.file("kept.num")), "old");
}

TEST_F(NumProgram, ABadLineIsShownInPlainAsciiAndCut) {
  // The control byte and the two bytes of the UTF-8 letter each turn into '?', which with 77 of
  // the x's makes 80 characters. The line has 103 bytes, so 23 are cut and "..." marks the cut.
  const std::string line = "\x01\xc3\xa9" + std::string(100, 'x');
  const ProgramResult result = runWithInput({"import", "-", "field.num"}, "1 2\n" + line + "\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "orvidan-num: Chyba: soubor 'standardni vstup', radek 2: ocekavana dve "
                        "cisla X a Y, nalezeno >???" + std::string(77, 'x') + "...<\n");
  EXPECT_FALSE(fileExists(scratch.file("field.num")));
}

TEST_F(NumProgram, MissingAndUnusableFilesFailWithStatusOne) {
  writeFile(scratch.file("field.txt"), kFieldText);
  std::filesystem::create_directory(scratch.file("folder"));
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Writing to /dev/full lets the open succeed and fails on the write, so it covers an error that
  // comes late. /dev/null stands for a readable empty field, which moves the blame to the second
  // file of plot. Two "-" are refused because standard input can be read through just once.
  const Case cases[] = {
      {{"import", "missing.txt", "field.num"},
       "orvidan-num: Chyba: nelze otevrit soubor 'missing.txt' (soubor nebo adresar neexistuje)"},
      {{"import", "folder", "field.num"}, "orvidan-num: Chyba: 'folder' je adresar, ne soubor"},
      {{"import", "field.txt", "no/field.num"},
       "orvidan-num: Chyba: nelze vytvorit soubor 'no/field.num' (soubor nebo adresar "
       "neexistuje)"},
      {{"import", "field.txt", "folder"},
       "orvidan-num: Chyba: nelze vytvorit soubor 'folder' (je to adresar)"},
      {{"import", "field.txt", "/dev/full"},
       "orvidan-num: Chyba: nelze zapsat soubor '/dev/full' (na disku neni misto)"},
      {{"export", "missing.num"},
       "orvidan-num: Chyba: nelze otevrit soubor 'missing.num' (soubor nebo adresar neexistuje)"},
      {{"info", "missing.num"},
       "orvidan-num: Chyba: nelze otevrit soubor 'missing.num' (soubor nebo adresar neexistuje)"},
      {{"plot", "missing.num", "-o", "plot.svg"},
       "orvidan-num: Chyba: nelze otevrit soubor 'missing.num' (soubor nebo adresar neexistuje)"},
      {{"plot", "/dev/null", "missing.num", "-o", "plot.svg"},
       "orvidan-num: Chyba: nelze otevrit soubor 'missing.num' (soubor nebo adresar neexistuje)"},
      {{"plot", "-", "-", "-o", "plot.svg"},
       "orvidan-num: Chyba: standardni vstup muze byt jen jeden ze souboru"},
  };
  for (const Case& c : cases) {
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.status, 1) << c.error;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.error + "\n");
    // Run after each case, this also proves that the failures leave no field.num or plot.svg, and
    // that a missing directory such as "no" is not created to hold the result.
    EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"field.txt", "folder"}));
  }
}

// A result that is one of the command's own inputs, by name, through a
// symbolic link or as standard input, is refused before anything is written.
TEST_F(NumProgram, AResultThatIsAnInputIsRefusedAndTheInputKept) {
  writeFile(scratch.file("field.txt"), kFieldText);
  writeFile(scratch.file("field.num"), kFieldRecords);
  // The target is relative to the directory of the link, so the link leads to field.num in the
  // same scratch directory.
  std::filesystem::create_symlink("field.num", scratch.file("link.num"));
  const std::set<std::string> names{"field.txt", "field.num", "link.num"};
  struct Case {
    std::vector<std::string> args;
    std::string input;  // the file on standard input (a pipe without one)
    std::string error;
  };
  // Sameness is a matter of the file, not of its spelling: "./field.txt", a link and a redirected
  // standard input must all be recognised. The file after "--crs @" counts as an input, and the
  // one after --untraced as an output. The message names both files as the user gave them.
  const Case cases[] = {
      {{"import", "field.txt", "field.txt"}, "",
       "vystup 'field.txt' je tentyz soubor jako vstup 'field.txt'"},
      {{"import", "field.txt", "./field.txt", "--crs", "EPSG:4326"}, "",
       "vystup './field.txt' je tentyz soubor jako vstup 'field.txt'"},
      {{"import", "field.txt", "field.num", "--crs", "@link.num"}, "",
       "vystup 'field.num' je tentyz soubor jako vstup 'link.num'"},
      {{"import", "-", "field.txt"}, "field.txt",
       "vystup 'field.txt' je tentyz soubor jako vstup 'standardni vstup'"},
      {{"export", "field.num", "field.num"}, "",
       "vystup 'field.num' je tentyz soubor jako vstup 'field.num'"},
      {{"export", "link.num", "field.num"}, "",
       "vystup 'field.num' je tentyz soubor jako vstup 'link.num'"},
      {{"plot", "field.num", "-o", "field.num"}, "",
       "vystup 'field.num' je tentyz soubor jako vstup 'field.num'"},
      {{"plot", "/dev/null", "link.num", "-o", "field.num"}, "",
       "vystup 'field.num' je tentyz soubor jako vstup 'link.num'"},
      {{"plot", "field.txt", "--rd", "1", "-o", "field.txt"}, "",
       "vystup 'field.txt' je tentyz soubor jako vstup 'field.txt'"},
      {{"trace", "field.num", "link.num", "--rd", "1"}, "",
       "vystup 'link.num' je tentyz soubor jako vstup 'field.num'"},
      {{"trace", "field.txt", "traced.num", "--rd", "1", "--untraced", "field.txt"}, "",
       "vystup 'field.txt' je tentyz soubor jako vstup 'field.txt'"},
  };
  for (const Case& c : cases) {
    // The shell opens the file, so the program gets the file itself as standard input rather than
    // a pipe. The first word after the script becomes $0, here the program, and the rest become
    // "$@", quoted to keep each argument whole. exec makes the exit status the program's own. The
    // input's name stands unquoted in the script, so it must have no blanks. A case without an
    // input would end in a bare "<" and therefore goes through run().
    std::vector<std::string> redirected{"-c", "exec \"$0\" \"$@\" <" + c.input, ORVIDAN_NUM_PROGRAM};
    redirected.insert(redirected.end(), c.args.begin(), c.args.end());
    const ProgramResult result =
        c.input.empty() ? run(c.args) : runProgram("/bin/sh", redirected, scratch.path());
    EXPECT_EQ(result.status, 1) << c.error;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "orvidan-num: Chyba: " + c.error + "\n");
    EXPECT_EQ(namesIn(scratch.path()), names);
    // The cases share these two inputs, so their bytes are compared after each one: an output
    // opened for writing too early would already have emptied its input.
    EXPECT_EQ(readFile(scratch.file("field.txt")), kFieldText);
    EXPECT_EQ(readFile(scratch.file("field.num")), kFieldRecords);
  }
}

TEST_F(NumProgram, ExportWritesTheShortestTextToStandardOutputOrAFile) {
  // The values pin down the number format: 0.1 must not grow extra digits, -0.0 must keep its
  // sign, and 5e-324, the smallest subnormal double, needs a single digit to read back as itself.
  writeFile(scratch.file("field.num"), encodePoints({{0.1, -0.0}, {1e300, 5e-324}, {-2, 3}}));
  const std::string text = "0.1 -0\n1e+300 5e-324\n-2 3\n";
  const ProgramResult toOutput = run({"export", "field.num"});
  EXPECT_EQ(toOutput.status, 0);
  EXPECT_EQ(toOutput.out, text);
  EXPECT_EQ(toOutput.err, "");

  const ProgramResult toFile = run({"export", "field.num", "field.txt"});
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, "");
  EXPECT_EQ(readFile(scratch.file("field.txt")), text);

  // The "-" as target means the same as no target in the first run, and "-" as source reads the
  // records from the pipe.
  const ProgramResult fromPipe =
      runWithInput({"export", "-", "-"}, readFile(scratch.file("field.num")));
  EXPECT_EQ(fromPipe.status, 0);
  EXPECT_EQ(fromPipe.out, text);
}

TEST_F(NumProgram, ExportWarnsAboutTrailingBytes) {
  // Czech words the message differently for one byte and for several, so both forms are checked.
  // With five trailing bytes the file has 16 + 5 = 21: one whole record is exported, the rest is
  // reported, and the status stays 0.
  const std::pair<std::string, std::string> cases[] = {
      {"12345", "konci 5 byty, ktere netvori cely zaznam; vynechavaji se"},
      {"1", "konci 1 bytem, ktery netvori cely zaznam; vynechava se"}};
  for (const auto& [trailing, warning] : cases) {
    writeFile(scratch.file("field.num"), encodePoints({{1, 2}}) + trailing);
    const ProgramResult result = run({"export", "field.num"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "1 2\n");
    EXPECT_EQ(result.err, "orvidan-num: Varovani: soubor 'field.num' " + warning + "\n");
  }
}

TEST_F(NumProgram, ExportThenImportGivesBackTheFileBitForBit) {
  // A fixed seed gives the same points on each run, so a failure can be repeated.
  std::mt19937_64 random(97792);
  // Both zeros and both infinities come first, since random bits would hardly ever produce them.
  std::vector<std::pair<double, double>> points = {{-0.0, 0.0}, {1.0 / 0.0, -1.0 / 0.0}};
  while (points.size() < 3000) {
    const double x = std::bit_cast<double>(random());
    // The shift fills the top with zeros. From 12 places on, the sign and the 11 exponent bits are
    // gone and a subnormal or zero remains. The left operand of >> is evaluated first, so the
    // sequence of random numbers is well defined.
    const double y = std::bit_cast<double>(random() >> (random() % 64));  // subnormals too
    // x == x fails only for a NaN. NaNs are left out because they have many bit patterns, and
    // their text could not be expected to bring the same one back.
    if (x == x && y == y) points.emplace_back(x, y);
  }
  const std::string records = encodePoints(points);
  writeFile(scratch.file("field.num"), records);
  const ProgramResult exported = run({"export", "field.num"});
  ASSERT_EQ(exported.status, 0);
  const ProgramResult imported = runWithInput({"import", "-", "back.num"}, exported.out);
  ASSERT_EQ(imported.status, 0) << imported.err;
  // Comparing inside EXPECT_TRUE keeps a failure from printing 48000 bytes of binary data, which
  // EXPECT_EQ would do.
  EXPECT_TRUE(readFile(scratch.file("back.num")) == records);
}

TEST_F(NumProgram, InfoReportsTheFiguresOfAKnownField) {
  const double inf = 1.0 / 0.0;
  // Six records and three stray bytes make 6 * 16 + 3 = 99 bytes. The last point counts among the
  // 6 but stays out of the limits and distances. The other five have nearest distances sqrt(1.25)
  // twice, sqrt(5), sqrt(58) and sqrt(58.25): the third in order, 2.236, is the median and the
  // last, 7.632, the 90th percentile.
  writeFile(scratch.file("field.num"),
            encodePoints({{2, 10}, {-1, 3}, {7, -4}, {0.5, 0}, {0, 1}, {0.0 / 0.0, inf}}) + "abc");
  const ProgramResult result = run({"info", "field.num"});
  EXPECT_EQ(result.status, 0);
  // The NaN point is named: it would stop a trace.
  EXPECT_EQ(result.err, "orvidan-num: Varovani: bod c. 6 ma souradnici NaN nebo nekonecnou (bodu "
                        "s takovou souradnici: 1); pruchod orvidan i trace na nem skonci "
                        "predcasne; odstrante ho, nebo trasujte volbou --whole-field\n");
  EXPECT_EQ(result.out,
            "Soubor: field.num\n"
            "Velikost souboru: 99 bytu\n"
            "Pocet bodu: 6\n"
            "Prebyvajici byty: 3\n"
            "X-meze: -1 .. 7\n"
            "Y-meze: -4 .. 10\n"
            "Hodnoty NaN: 1\n"
            "Nekonecne hodnoty: 1\n"
            "Nejmensi vzdalenost k nejblizsimu sousedovi: 1.118033988749895\n"
            "Median vzdalenosti k nejblizsimu sousedovi: 2.23606797749979\n"
            "90. percentil vzdalenosti k nejblizsimu sousedovi: 7.632168761236874\n"
            "rd pro asi 5, 10 a 20 bodu v elipse pri cyd 0.2: -\n"
            "rd pro asi 5, 10 a 20 bodu v elipse pri cyd 1: -\n");
}

// A field of lines and a patch larger than the samples of the radii, whose
// neighbour grid sorts it, hashes its cells and widens its searches: the
// figures are those of the grid that copied the field, and the trace after
// them takes the points in their order in the file.
TEST_F(NumProgram, InfoOfLinesAndAPatchGivesTheFiguresOfTheFieldAsWritten) {
  // Two lines and a patch, 40000 + 20000 + 15000 points. The coordinates come from integer
  // arithmetic, so the field is the same on each run.
  std::vector<std::pair<double, double>> field;
  for (int i = 0; i < 40000; ++i) field.emplace_back(i * 0.0125, i * 0.004 + (i * 37 % 11) * 0.0003);
  // 13 shares no factor with 20000, so i * 13 % 20000 takes each value from 0 to 19999 once. The
  // points lie 0.02 apart in X, but their order in the file is not their order along the line.
  for (int i = 0; i < 20000; ++i) field.emplace_back((i * 13 % 20000) * 0.02, 100 + (i % 5) * 0.002);
  for (int i = 0; i < 15000; ++i) {
    // The remainders by 1000 and 997 repeat together only after 997000 steps, so no two points of
    // the patch coincide. The product i * 104729 is an int and would overflow beyond i = 20505;
    // widen it before making the loop longer.
    field.emplace_back(50 + (i * 7919 % 1000) * 0.005, 20 + (i * 104729 % 997) * 0.005);
  }
  // Two far points stretch the limits well beyond the shapes. The NaN is point 75003, the number
  // the warning must give. (0, 0) repeats the very first point and so makes the smallest distance
  // 0.
  field.insert(field.end(), {{1e4, -3e3}, {-2e4, 5e3}, {0.0 / 0.0, 1}, {0, 0}});
  writeFile(scratch.file("shapes.num"), encodePoints(field));
  // The expected lines that both runs share, up to the radii. The size is 75004 * 16 = 1200064
  // bytes.
  const std::string figures =
      "Soubor: shapes.num\n"
      "Velikost souboru: 1200064 bytu\n"
      "Pocet bodu: 75004\n"
      "Prebyvajici byty: 0\n"
      "X-meze: -20000 .. 10000\n"
      "Y-meze: -3000 .. 5000\n"
      "Hodnoty NaN: 1\n"
      "Nekonecne hodnoty: 0\n"
      "Nejmensi vzdalenost k nejblizsimu sousedovi: 0\n"
      "Median vzdalenosti k nejblizsimu sousedovi: 0.01353846372377155\n"
      "90. percentil vzdalenosti k nejblizsimu sousedovi: 0.02692582403567046\n";
  const ProgramResult plain = run({"info", "shapes.num"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain.err.find("bod c. 75003 ma souradnici NaN"), std::string::npos) << plain.err;
  // Given --rd as well, info also traces the field and reports the result, while --cyd 0.3 takes
  // the place of the 0.2 used without it.
  const ProgramResult traced = run({"info", "shapes.num", "--cyd", "0.3", "--rd", "0.05"});
  EXPECT_EQ(traced.status, 0) << traced.err;
  // Valgrind works out long double in double precision, which moves the
  // last digit of a distance: the figures hold natively.
  if (orvidan::testing::runsUnderMemcheck(ORVIDAN_NUM_PROGRAM)) return;
  EXPECT_EQ(plain.out, figures +
                           "rd pro asi 5, 10 a 20 bodu v elipse pri cyd 0.2: 0.0251 0.0626 0.125\n"
                           "rd pro asi 5, 10 a 20 bodu v elipse pri cyd 1: 0.0271 0.0654 0.131\n");
  // The line for cyd 1 is the same as in the plain run. Of 75004 points one stays untraced, which
  // rounds to 0.0 %, and 75003 / 31924 gives the 2.35 points per centroid.
  EXPECT_EQ(traced.out, figures +
                            "rd pro asi 5, 10 a 20 bodu v elipse pri cyd 0.3: 0.0252 0.0628 0.126\n"
                            "rd pro asi 5, 10 a 20 bodu v elipse pri cyd 1: 0.0271 0.0654 0.131\n"
                            "Trasovani: rd 0.05, cyd 0.3\n"
                            "Centroidu: 31924\n"
                            "Netrasovanych bodu: 1 (0.0 %)\n"
                            "Ostruvku: 67\n"
                            "Retezcu: 68\n"
                            "Prumerne bodu na centroid: 2.35\n");
}

// info, export and plot read LAS, text and GIS sources as trace does: each
// gives what it gives for the point file that import makes of the source.
TEST_F(NumProgram, InfoExportAndPlotReadTheSourcesTheTraceReads) {
  writeFile(scratch.file("field.txt"), kFieldText);
  // The extension says nothing of the contents here, so the records must be read as a point file
  // all the same.
  writeFile(scratch.file("field.dat"), kFieldRecords);  // a point file of any other name
  std::vector<std::string> sources = {"field.txt",
                                      std::string(ORVIDAN_SOURCE) + "/examples/survey.las"};
  if (ORVIDAN_HAVE_GDAL) {
    // The GIS source is made from the same three points by export itself, and the list gains it
    // only in a build with GDAL.
    ASSERT_EQ(run({"export", "field.dat", "field.gpkg"}).status, 0);
    sources.push_back("field.gpkg");
  }
  for (const std::string& source : sources) {
    // Each source is imported over the same same.num, which then serves as the reference for info,
    // export and plot in this round.
    const ProgramResult imported = run({"import", source, "same.num"});
    ASSERT_EQ(imported.status, 0) << source << ": " << imported.err;
    const ProgramResult info = run({"info", source, "--cyd", "1"});
    const ProgramResult infoOfPoints = run({"info", "same.num", "--cyd", "1"});
    ASSERT_EQ(info.status, 0) << source << ": " << info.err;
    EXPECT_EQ(info.err, "") << source;
    // The lines from the count of points on, but the trailing bytes of a
    // point file.
    const auto figures = [](const std::string& out) {
      // The name and size of the file differ between a source and its point file, so the
      // comparison starts at the count of points. If that line were missing, substr would throw
      // and the test would fail.
      std::string kept = out.substr(out.find("Pocet bodu:"));
      const std::size_t trailing = kept.find("Prebyvajici byty: 0\n");
      if (trailing != std::string::npos) kept.erase(trailing, std::strlen("Prebyvajici byty: 0\n"));
      return kept;
    };
    EXPECT_EQ(figures(info.out), figures(infoOfPoints.out)) << source;
    EXPECT_NE(info.out.find("\nVelikost souboru: "), std::string::npos) << source;
    const ProgramResult text = run({"export", source, "-"});
    ASSERT_EQ(text.status, 0) << source << ": " << text.err;
    EXPECT_EQ(text.out, run({"export", "same.num", "-"}).out) << source;
    ASSERT_EQ(run({"plot", source, "-o", "source.svg"}).status, 0) << source;
    ASSERT_EQ(run({"plot", "same.num", "-o", "points.svg"}).status, 0) << source;
    // The two pictures must match byte for byte, so nothing of the source's name or format may
    // find its way into the SVG.
    EXPECT_TRUE(readFile(scratch.file("source.svg")) == readFile(scratch.file("points.svg")))
        << source;
  }
  const ProgramResult any = run({"export", "field.dat", "-"});
  EXPECT_EQ(any.status, 0);
  EXPECT_EQ(any.out, "0 0\n1.5 -2\n4 0.001\n");
}

TEST_F(NumProgram, InfoOfAnEmptyPipeHasNoLimits) {
  // No points at all is a valid field: the status is 0, the counts are 0, and each figure that
  // needs points prints as "-".
  const ProgramResult result = runWithInput({"info", "-"}, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "Soubor: standardni vstup\n"
            "Velikost souboru: 0 bytu\n"
            "Pocet bodu: 0\n"
            "Prebyvajici byty: 0\n"
            "X-meze: -\n"
            "Y-meze: -\n"
            "Hodnoty NaN: 0\n"
            "Nekonecne hodnoty: 0\n"
            "Nejmensi vzdalenost k nejblizsimu sousedovi: -\n"
            "Median vzdalenosti k nejblizsimu sousedovi: -\n"
            "90. percentil vzdalenosti k nejblizsimu sousedovi: -\n"
            "rd pro asi 5, 10 a 20 bodu v elipse pri cyd 0.2: -\n"
            "rd pro asi 5, 10 a 20 bodu v elipse pri cyd 1: -\n");
}

TEST_F(NumProgram, InfoSuggestsRadiiForTheCoefficientGivenAndForOne) {
  // A 10 x 10 grid of spacing 1: along X alone the nearest distance was 0.
  std::vector<std::pair<double, double>> grid;
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) grid.emplace_back(i, j);
  }
  writeFile(scratch.file("grid.num"), encodePoints(grid));
  const ProgramResult result = run({"info", "grid.num", "--cyd", "0.5"});
  EXPECT_EQ(result.status, 0) << result.err;
  // The radii fit a distance in which one axis is scaled by cyd: at 0.5, 1.12 is sqrt(1 + 0.25)
  // and 2.06 is sqrt(4 + 0.25), while at 1, 2.83 is sqrt(4 + 4). The nearest distances are plain
  // ones and stay 1 whatever the cyd.
  const std::string expectedEnd =
      "Nejmensi vzdalenost k nejblizsimu sousedovi: 1\n"
      "Median vzdalenosti k nejblizsimu sousedovi: 1\n"
      "90. percentil vzdalenosti k nejblizsimu sousedovi: 1\n"
      "rd pro asi 5, 10 a 20 bodu v elipse pri cyd 0.5: 1 1.12 2.06\n"
      "rd pro asi 5, 10 a 20 bodu v elipse pri cyd 1: 1 2 2.83\n";
  // Guards the subtraction below: with a shorter output the unsigned difference would wrap round
  // and substr would throw instead of showing what was printed.
  ASSERT_GE(result.out.size(), expectedEnd.size());
  EXPECT_EQ(result.out.substr(result.out.size() - expectedEnd.size()), expectedEnd);
}

// Counts matches by searching again one character after the last one, so overlapping ones count
// too: "aaa" holds "aa" twice. A tag is counted by its opening, as in "<circle", whatever
// attributes follow.
std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(NumProgram, PlotDrawsTheInputAndTheTrace) {
  writeFile(scratch.file("field.num"), encodePoints({{0, 0}, {1, 1}, {2, 0}, {3, 1}}));
  writeFile(scratch.file("traced.num"), encodePoints({{0.5, 0.5}, {2.5, 0.5}}));
  const ProgramResult result = run({"plot", "field.num", "traced.num", "-o", "plot.svg"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  const std::string svg = readFile(scratch.file("plot.svg"));
  // Four points of the field and two of the trace make six circles. The single polyline comes with
  // the trace; the run below, which has no second file, must draw none.
  EXPECT_EQ(occurrences(svg, "<circle"), 6u);
  EXPECT_EQ(occurrences(svg, "<polyline"), 1u);
  // xmllint with --noout prints no document and just reports through its status whether the SVG is
  // well-formed XML.
  EXPECT_EQ(runProgram(XMLLINT, {"--noout", "plot.svg"}, scratch.path()).status, 0);

  // The field comes from standard input and the picture goes to standard output, so no file is
  // named at all. --output is the long form of -o.
  const ProgramResult piped =
      runWithInput({"plot", "-", "--output=-", "--stretch"}, readFile(scratch.file("field.num")));
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(occurrences(piped.out, "<circle"), 4u);
  EXPECT_EQ(occurrences(piped.out, "<polyline"), 0u);
}

// A .png name gets a PNG (num_plot_program_test.cc); any other name SVG.
TEST_F(NumProgram, PlotWarnsWhenThePictureIsNotNamedSvg) {
  writeFile(scratch.file("field.num"), encodePoints({{0, 0}, {1, 1}}));
  // Case does not matter in the ending, so PLOT.SVG brings no warning. The other two names get
  // one, yet the picture is still written, as SVG, and the status is 0.
  for (const char* name : {"plot.jpg", "plot", "PLOT.SVG"}) {
    const ProgramResult result = run({"plot", "field.num", "-o", name});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, std::string(name) == "PLOT.SVG"
                              ? ""
                              : "orvidan-num: Varovani: obrazek '" + std::string(name) +
                                    "' se zapise ve formatu SVG, jeho jmeno ale nekonci .svg "
                                    "ani .png\n");
    EXPECT_EQ(readFile(scratch.file(name)).rfind("<?xml", 0), 0u) << name;
  }
}

// The README's tutorial, command by command, ends in the committed picture.
TEST_F(NumProgram, TheTutorialMakesTheCommittedPicture) {
  // ORVIDAN_SOURCE has to be a string literal, since it is joined to the path by the compiler. The
  // absolute path is needed because the command runs in the scratch directory.
  const ProgramResult imported = run({"import", ORVIDAN_SOURCE "/examples/tutorial.csv", "field.num"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  // Tracing is done by the main program, not orvidan-num. It takes the point file that import
  // wrote and leaves traced.num for the export and plot below, so the steps cannot be reordered.
  const ProgramResult traced = runProgram(
      ORVIDAN_PROGRAM, {"-fic", "field.num", "-foc", "traced.num", "-rd", "0.5", "-cyd", "1"},
      scratch.path());
  ASSERT_EQ(traced.status, 0);
  EXPECT_NE(traced.out.find("Zapsano 50 bodu\n"), std::string::npos) << traced.out;
  const ProgramResult exported = run({"export", "traced.num", "traced.txt"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string text = readFile(scratch.file("traced.txt"));
  // A .txt export has no header, so its 50 newlines stand for the 50 centroids reported above.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50);
  const ProgramResult plotted = run({"plot", "field.num", "traced.num", "-o", "tutorial.svg"});
  ASSERT_EQ(plotted.status, 0) << plotted.err;
  // The comparison is byte for byte: a deliberate change in how plot draws, or in the tracing,
  // requires docs/tutorial.svg to be made again with these commands.
  EXPECT_TRUE(readFile(scratch.file("tutorial.svg")) ==
              readFile(ORVIDAN_SOURCE "/docs/tutorial.svg"))
      << "docs/tutorial.svg is no longer what the tutorial's commands make";
}

// The README's second walk-through, command by command: a LAS file through
// tracing to a GeoPackage with the field's system, as GDAL's programs read
// it; and examples/survey.las is what its script makes.
TEST_F(NumProgram, TheLasWalkThroughEndsInAGeoPackageWithTheSystem) {
  if (!ORVIDAN_HAVE_GDAL) GTEST_SKIP() << "built without GDAL";
  // The commands are looked up with their four blanks of indent and the newline, so a changed
  // option or file name in the README fails here and reminds one to change the runs below too.
  const std::string readme = readFile(ORVIDAN_SOURCE "/README.md");
  for (const char* command :
       {"    orvidan-num import examples/survey.las survey.num\n",
        "    orvidan-num info survey.num\n",
        "    orvidan -fic survey.num -foc survey-traced.num -rd 5 -cyd 1\n",
        "    orvidan-num export survey-traced.num survey-traced.gpkg --crs-of survey.num\n"}) {
    EXPECT_NE(readme.find(command), std::string::npos) << "README.md lacks " << command;
  }
  const ProgramResult imported =
      run({"import", ORVIDAN_SOURCE "/examples/survey.las", "survey.num"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  const ProgramResult info = run({"info", "survey.num"});
  ASSERT_EQ(info.status, 0) << info.err;
  // The system read from the LAS file must survive import, although the records of survey.num hold
  // nothing but X and Y.
  EXPECT_NE(info.out.find("Souradnicovy system: WGS 84 / UTM zone 33N\n"), std::string::npos)
      << info.out;
  // Just the first digits of the median are checked; the string has no newline, so further digits
  // may follow.
  EXPECT_NE(info.out.find("Median vzdalenosti k nejblizsimu sousedovi: 1.50"), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("rd pro asi 5, 10 a 20 bodu v elipse pri cyd 1: 3.51 5.82 9.79\n"),
            std::string::npos)
      << info.out;
  const ProgramResult traced = runProgram(
      ORVIDAN_PROGRAM,
      {"-fic", "survey.num", "-foc", "survey-traced.num", "-rd", "5", "-cyd", "1"},
      scratch.path());
  ASSERT_EQ(traced.status, 0);
  // The three lines are sought as one string, so they must follow each other directly: 10 points
  // left out, 50 written, 5 islands.
  EXPECT_NE(traced.out.find("10 bodu nebylo zapocteno\nZapsano 50 bodu\nNalezeno 5 ostruvku\n"),
            std::string::npos)
      << traced.out;
  // The traced points get their coordinate system from the original field through --crs-of, and
  // the checks below read it back from the GeoPackage.
  const ProgramResult exported =
      run({"export", "survey-traced.num", "survey-traced.gpkg", "--crs-of", "survey.num"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  // GDAL's own program reads the result, which shows that others can open it. The layer bears the
  // name of the file without .gpkg.
  const ProgramResult layer =
      runProgram("ogrinfo", {"-so", "survey-traced.gpkg", "survey-traced"}, scratch.path());
  ASSERT_EQ(layer.status, 0) << layer.err;
  EXPECT_NE(layer.out.find("Geometry: Point\nFeature Count: 50\n"), std::string::npos)
      << layer.out;
  const ProgramResult srs =
      runProgram("gdalsrsinfo", {"-o", "epsg", "survey-traced.gpkg"}, scratch.path());
  // 32633 is the EPSG code of WGS 84 / UTM zone 33N, the system that info named at the start.
  EXPECT_EQ(srs.out, "\nEPSG:32633\n\n");

  // Skipping here leaves out just the remaking of survey.las. The checks above have run by now,
  // and a failure among them still counts.
  if (!fileExists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3 to remake survey.las";
  const ProgramResult made = runProgram(
      "/usr/bin/python3",
      {ORVIDAN_SOURCE "/examples/make_survey_las.py", ORVIDAN_SOURCE "/examples/tutorial.csv",
       "made.las"},
      scratch.path());
  ASSERT_EQ(made.status, 0) << made.err;
  // This holds only while the script gives the same bytes on each run. After a change to the
  // script or to tutorial.csv, the committed LAS file must be made again.
  EXPECT_TRUE(readFile(scratch.file("made.las")) ==
              readFile(ORVIDAN_SOURCE "/examples/survey.las"))
      << "examples/survey.las is no longer what examples/make_survey_las.py makes";
}

}  // namespace
}  // namespace orvidan::num

namespace orvidan::num {
namespace {

// export to .csv writes what trace writes to .csv: a header and commas, with
// the source's attributes; .txt stays blank-separated without a header, and
// .num is a point file.
TEST_F(NumRunTest, ExportToCsvWritesTheFormTraceWrites) {
  writeFile(scratch.file("f.num"), encodePoints({{1.5, 2}, {3, -4}}));
  writeFile(scratch.file("s.txt"), "x y z\n1 2 10.5\n3 4 11\n");
  const ProgramResult points = run({"export", "f.num", "f.csv"});
  ASSERT_EQ(points.status, 0) << points.err;
  EXPECT_EQ(readFile(scratch.file("f.csv")), "x,y\n1.5,2\n3,-4\n");
  // The count goes to standard error here too, while the points go to the file.
  EXPECT_EQ(points.err, "orvidan-num: zapsany 2 body do 'f.csv'\n");
  ASSERT_EQ(run({"export", "s.txt", "s.csv"}).status, 0);
  // The column names come from the header of s.txt, and z goes along as an attribute behind the
  // coordinates.
  EXPECT_EQ(readFile(scratch.file("s.csv")), "x,y,z\n1,2,10.5\n3,4,11\n");
  ASSERT_EQ(run({"export", "f.num", "f.txt"}).status, 0);
  EXPECT_EQ(readFile(scratch.file("f.txt")), "1.5 2\n3 -4\n");
  ASSERT_EQ(run({"export", "s.txt", "s.num"}).status, 0);
  // A point file has room for X and Y alone, so the z column of s.txt is dropped.
  EXPECT_EQ(readFile(scratch.file("s.num")), encodePoints({{1, 2}, {3, 4}}));
  // The CSV reads back to the same points.
  ASSERT_EQ(run({"import", "f.csv", "back.num"}).status, 0);
  EXPECT_EQ(readFile(scratch.file("back.num")), readFile(scratch.file("f.num")));
}

}  // namespace
}  // namespace orvidan::num

namespace orvidan::num {
namespace {

// LAS near the top of the double range: a scale whose record * scale
// overflows is refused naming the scale that holds the field, and the note
// counts the points whose values really changed.
TEST_F(NumRunTest, LasScalesThatCannotHoldTheFieldAreRefused) {
  // LAS keeps a coordinate as a 32-bit integer that is multiplied by the scale on reading. The
  // three fields press on both ends of that: big and max on the overflow of the product, wide on
  // the range of the integer.
  const double most = std::numeric_limits<double>::max();
  writeFile(scratch.file("big.num"), encodePoints({{1.5e308, 1.5e308}}));
  writeFile(scratch.file("max.num"), encodePoints({{most, most}, {-most, -most}}));
  writeFile(scratch.file("wide.num"), encodePoints({{-1e12, 0}, {1e12, 1}}));
  // 1.5e308 / 1e308 = 1.5 rounds to the record 2, and 2 * 1e308 lies beyond the largest double,
  // about 1.8e308. At the suggested 1e307 the record is 15 and gives 1.5e308 back.
  const ProgramResult big = run({"export", "big.num", "big.las", "--scale", "1e308"});
  EXPECT_EQ(big.status, 1);
  EXPECT_EQ(big.err, "orvidan-num: Chyba: bod c. 1: souradnice X = 1.5e+308 by se vratila jako "
                     "nekonecno (zaznam * meritko preteka) pri meritku 1e+308; potrebne meritko "
                     "je nejvyse 1e+307 (--scale)\n");
  EXPECT_FALSE(fileExists(scratch.file("big.las")));
  // 1e12 / 0.001 = 1e15 is far above the 32-bit limit of 2147483647. At 1000 the record is 1e9 and
  // fits, while at 100 it would be 1e10 and would not.
  const ProgramResult wide = run({"export", "wide.num", "wide.las", "--scale", "0.001"});
  EXPECT_EQ(wide.status, 1);
  EXPECT_EQ(wide.err, "orvidan-num: Chyba: bod c. 1: souradnice X = -1000000000000 se nevejde do "
                      "32bitoveho cisla LAS pri meritku 0.001; potrebne meritko je aspon 1000 "
                      "(--scale)\n");
  // The largest double divided by 1e300 is about 179769313.486. The record 179769313 fits into 32
  // bits, and the lost 0.486 * 1e300 is the 4.86e+299 in the note. The second point mirrors the
  // first, so both count as rounded.
  const ProgramResult edge = run({"export", "max.num", "max.las", "--scale", "1e300"});
  ASSERT_EQ(edge.status, 0) << edge.err;
  EXPECT_EQ(edge.err, "orvidan-num: zapsany 2 body do 'max.las' (LAS 1.4, meritko 1e+300), "
                      "zaokrouhleny 2 body, nejvic o 4.86e+299\n");
  // Without --scale the extent chooses one that holds the field.
  const ProgramResult chosen = run({"export", "wide.num", "chosen.las"});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  // The scale chosen is the 1000 that the refusal above names as the least that will do for the
  // same field.
  EXPECT_NE(chosen.err.find("(LAS 1.4, meritko 1000)"), std::string::npos) << chosen.err;
}

}  // namespace
}  // namespace orvidan::num

// Whole-program tests of the one rule that tells what a source is: every
// command reads a file the same way whatever its name or its road (a named
// file, standard input from a file, a pipe), and a file that the rule cannot
// tell is refused with a message that says how to choose (--format).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::fileExists;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::writeFile;

const std::string kProgram = "orvidan-num: ";

class NumSourceRule : public NumRunTest {
 protected:
  // A text of `n` points on a slanted line, X Y per line.
  static std::string lineText(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) {
      text += std::to_string(500000 + 7 * i) + " " + std::to_string(5500000 + 3 * i) + ".25\n";
    }
    return text;
  }
  // `info` of `args`, its first line (the name) dropped.
  std::string infoBody(const std::vector<std::string>& args, const std::string* input = nullptr) {
    const ProgramResult result = input == nullptr ? run(args) : runWithInput(args, *input);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out.substr(result.out.find('\n') + 1);
  }
};

// A text under a name no format claims is read as text by every command, as
// trace always read it; info no longer takes its bytes for records.
TEST_F(NumSourceRule, TextUnderAnUnknownNameIsTextForEveryCommand) {
  const std::string text = lineText(40);
  writeFile(scratch.file("cz.txt"), text);
  writeFile(scratch.file("cz.dat"), text);
  EXPECT_EQ(infoBody({"info", "cz.dat"}), infoBody({"info", "cz.txt"}));
  const ProgramResult info = run({"info", "cz.dat"});
  EXPECT_NE(info.out.find("Pocet bodu: 40\n"), std::string::npos) << info.out;
  EXPECT_EQ(info.err, "");
  for (const char* source : {"cz.txt", "cz.dat"}) {
    const ProgramResult exported = run({"export", source, std::string(source) + ".out.txt"});
    EXPECT_EQ(exported.status, 0) << exported.err;
  }
  EXPECT_EQ(readFile(scratch.file("cz.dat.out.txt")), readFile(scratch.file("cz.txt.out.txt")));
  const ProgramResult plot = run({"plot", "cz.dat", "-o", "cz.svg"});
  EXPECT_EQ(plot.status, 0) << plot.err;
}

// The first bytes tell a source of no known name, on every road: a named
// file, standard input from a file, and a pipe. Each command gets the same
// points as from the file of the format's own name.
TEST_F(NumSourceRule, EveryRoadOfEveryFormatIsToldAlike) {
  writeFile(scratch.file("f.num"), encodePoints({{1, 2}, {3, 4.5}, {6, 8}, {7, 7}}));
  writeFile(scratch.file("f.txt"), "1 2\n3 4.5\n6 8\n7 7\n");
  ASSERT_EQ(run({"export", "f.num", "f.las"}).status, 0);
  const std::string expected = infoBody({"info", "f.num"});
  for (const char* own : {"f.txt", "f.las"}) {
    const std::string body = infoBody({"info", own});
    // Point count and limits agree; the size and trailing lines differ.
    EXPECT_NE(body.find("Pocet bodu: 4\nX-meze: 1 .. 7\nY-meze: 2 .. 8\n"), std::string::npos)
        << own << "\n" << body;
  }
  for (const char* own : {"f.num", "f.txt", "f.las"}) {
    const std::string bytes = readFile(scratch.file(own));
    writeFile(scratch.file("unnamed"), bytes);
    const std::string named = infoBody({"info", own});
    const std::string body = named.substr(named.find("Pocet bodu"));
    const std::string fromFile = infoBody({"info", "unnamed"});
    EXPECT_EQ(fromFile.substr(fromFile.find("Pocet bodu")), body) << own;
    const std::string piped = infoBody({"info", "-"}, &bytes);
    EXPECT_EQ(piped.substr(piped.find("Pocet bodu")), body) << own;
    // Every command but info, on the pipe.
    const ProgramResult exported = runWithInput({"export", "-", "e.txt"}, bytes);
    EXPECT_EQ(exported.status, 0) << own << ": " << exported.err;
    EXPECT_EQ(readFile(scratch.file("e.txt")), "1 2\n3 4.5\n6 8\n7 7\n") << own;
    const ProgramResult traced = runWithInput({"trace", "-", "t.num", "--rd", "1.5"}, bytes);
    EXPECT_EQ(traced.status, 0) << own << ": " << traced.err;
    const ProgramResult direct = run({"trace", own, "d.num", "--rd", "1.5"});
    EXPECT_EQ(readFile(scratch.file("t.num")), readFile(scratch.file("d.num"))) << own;
    const ProgramResult imported = runWithInput({"import", "-", "i.num"}, bytes);
    EXPECT_EQ(imported.status, 0) << own << ": " << imported.err;
    EXPECT_EQ(readFile(scratch.file("i.num")), readFile(scratch.file("f.num"))) << own;
    const ProgramResult plotted = runWithInput({"plot", "-", "-o", "p.svg"}, bytes);
    EXPECT_EQ(plotted.status, 0) << own << ": " << plotted.err;
  }
}

struct RefusalCase {
  const char* name;
  std::string content;
  std::vector<std::string> args;  // after the command word and the file
  std::string error;
};

// What the rule cannot tell, or what a name belies, is refused before any
// reading, naming the file and how to choose; --format then reads it.
TEST_F(NumSourceRule, WhatCannotBeToldIsRefusedAndFormatChooses) {
  std::string binary = std::string("\x01\x02\x03", 3) + std::string(30, '\0');
  std::string text300 = lineText(20);
  const RefusalCase cases[] = {
      {"odd.dat", binary, {},
       "soubor 'odd.dat': format nelze urcit: neni to text (byte 0x01 na pozici 0), LAS ani "
       "GIS a jeho velikost (33 B) neni nasobkem 16 jako u bodoveho souboru; zvolte format "
       "volbou --format num|text|las|gis"},
      {"scan.txt", std::string("LASF", 4) + std::string(400, '\0'), {},
       "soubor 'scan.txt' ma jmeno formatu text, ale jeho obsah je ve formatu las; zvolte "
       "format volbou --format las"},
      {"words.num", text300, {},
       "soubor 'words.num' ma jmeno formatu num, ale jeho obsah je ve formatu text; zvolte "
       "format volbou --format text"},
      {"wide.dat", std::string("\xff\xfe" "1\0 \0" "2\0", 8), {},
       "soubor 'wide.dat' je text v kodovani UTF-16; prevedte ho do UTF-8 (napr. iconv)"},
      {"f.dat", "1 2\n", {"--format", "csv"},
       "volba --format: ocekavano num, text, las nebo gis, nalezeno 'csv'"},
  };
  for (const RefusalCase& c : cases) {
    writeFile(scratch.file(c.name), c.content);
    for (const char* command : {"info", "export", "trace", "import", "plot"}) {
      std::vector<std::string> args = {command, c.name};
      if (std::string(command) == "trace") args.insert(args.end(), {"out.num", "--rd", "1"});
      if (std::string(command) == "import") args.push_back("out.num");
      if (std::string(command) == "export") args.push_back("out.txt");
      if (std::string(command) == "plot") args.insert(args.end(), {"-o", "out.svg"});
      args.insert(args.end(), c.args.begin(), c.args.end());
      const ProgramResult result = run(args);
      EXPECT_EQ(result.status, 1) << command << " " << c.name;
      EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1),
                kProgram + "Chyba: " + c.error + "\n")
          << command;
      EXPECT_EQ(result.out, "");
      EXPECT_FALSE(fileExists(scratch.file("out.num")));
      EXPECT_FALSE(fileExists(scratch.file("out.txt")));
      EXPECT_FALSE(fileExists(scratch.file("out.svg")));
    }
  }
  // The choice reads what the rule would not.
  const ProgramResult asPoints = run({"info", "odd.dat", "--format", "num"});
  EXPECT_EQ(asPoints.status, 0) << asPoints.err;
  EXPECT_NE(asPoints.out.find("Pocet bodu: 2\nPrebyvajici byty: 1\n"), std::string::npos)
      << asPoints.out;
  const ProgramResult asText = run({"trace", "words.num", "t.num", "--rd", "1", "--format",
                                    "text"});
  EXPECT_EQ(asText.status, 0) << asText.err;
  const ProgramResult asLas = run({"import", "scan.txt", "s.num", "--format", "las"});
  EXPECT_EQ(asLas.status, 1);
  EXPECT_EQ(asLas.err.find("ma jmeno formatu"), std::string::npos) << asLas.err;
}

// GIS sources that GDAL writes under names orvidan-num does not write (KML)
// are GIS by their names; a GIS file on a pipe is refused, not misread.
TEST_F(NumSourceRule, GisSourcesAreToldByNameAndRefusedOnAPipe) {
  if (!ORVIDAN_HAVE_GDAL) GTEST_SKIP() << "built without GDAL";
  writeFile(scratch.file("f.csv"), "x,y\n14.5,50.1\n14.6,50.2\n");
  ASSERT_EQ(run({"export", "f.csv", "f.gpkg", "--crs", "EPSG:4326"}).status, 0);
  const ProgramResult kml = orvidan::testing::runProgram(
      "ogr2ogr", {"-f", "KML", "f.kml", "f.gpkg"}, scratch.path());
  ASSERT_EQ(kml.status, 0) << kml.err;
  const ProgramResult info = run({"info", "f.kml"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Pocet bodu: 2\nX-meze: 14.5 .. 14.6\nY-meze: 50.1 .. 50.2\n"),
            std::string::npos)
      << info.out;
  const ProgramResult piped = runWithInput({"info", "-"}, readFile(scratch.file("f.gpkg")));
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, kProgram + "Chyba: 'standardni vstup' je zdroj GIS v roure; GIS lze cist "
                                  "jen ze souboru zadaneho jmenem\n");
}

}  // namespace
}  // namespace orvidan::num

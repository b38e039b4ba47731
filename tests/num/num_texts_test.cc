// Whole-program tests of text attributes: a text's column of words and a GIS
// String field carried by trace as the commonest text, written by the text
// and GIS writers (the GIS files checked by GDAL's own programs) and left
// out of LAS and point files with a note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::writeFile;

// Three runs of points at rd 0.5: "name" holds words from its first line,
// some quoted for their comma, quote or semicolon; "tag" numbers until its
// fourth line: those before are written as numbers ("02" as 2), those after
// as they are ("007").
const std::string kField =
    "x,y,name,tag,z\n"
    "0,0,oak,1,10\n"
    "0.1,0,\"pine, black\",02,11\n"
    "0.2,0,oak,2,12\n"
    "10,0,\"say \"\"hi\"\"\",x1,13\n"
    "10.1,0,\"elm;semi\",007,14\n"
    "10.2,0,,x1,15\n"
    "30,0,,5,16\n";

// The centroids: oak twice against once; "elm;semi" and "say "hi"" once
// each, the smaller in byte order taken, the empty field no text; the last
// point has none, written as "". tag: "2" twice, "x1" twice.
const std::string kTraced =
    "x,y,count,chain,z,name,tag\n"
    "0.10000000000000002,0,3,0,11,oak,2\n"
    "10.1,0,3,1,14,\"elm;semi\",x1\n"
    "30,0,1,2,16,\"\",5\n";

class NumTexts : public NumRunTest {
 protected:
  void SetUp() override { writeFile(scratch.file("f.csv"), kField); }
  std::string gdalTool(const char* tool, const std::vector<std::string>& args) {
    const ProgramResult result = runProgram(tool, args, scratch.path());
    EXPECT_EQ(result.status, 0) << tool << ": " << result.err;
    return result.out;
  }
};

TEST_F(NumTexts, TextTargetsCarryTheCommonestTextQuotedAsTheReaderSplitsIt) {
  const ProgramResult traced = run({"trace", "f.csv", "t.csv", "--rd", "0.5"});
  ASSERT_EQ(traced.status, 0) << traced.err;
  EXPECT_EQ(readFile(scratch.file("t.csv")), kTraced);
  ASSERT_EQ(run({"trace", "f.csv", "t.txt", "--rd", "0.5"}).status, 0);
  EXPECT_EQ(readFile(scratch.file("t.txt")),
            "x y count chain z name tag\n"
            "0.10000000000000002 0 3 0 11 oak 2\n"
            "10.1 0 3 1 14 \"elm;semi\" x1\n"
            "30 0 1 2 16 \"\" 5\n");
  // Both read back to the same table, and the source to itself.
  for (const char* written : {"t.csv", "t.txt"}) {
    ASSERT_EQ(run({"export", written, "back.csv"}).status, 0) << written;
    EXPECT_EQ(readFile(scratch.file("back.csv")),
              "x,y,z,count,chain,name,tag\n"
              "0.10000000000000002,0,11,3,0,oak,2\n"
              "10.1,0,14,3,1,\"elm;semi\",x1\n"
              "30,0,16,1,2,\"\",5\n")
        << written;
  }
  ASSERT_EQ(run({"export", "f.csv", "same.csv"}).status, 0);
  EXPECT_EQ(readFile(scratch.file("same.csv")),
            "x,y,z,name,tag\n0,0,10,oak,1\n0.1,0,11,\"pine, black\",2\n0.2,0,12,oak,2\n"
            "10,0,13,\"say \"\"hi\"\"\",x1\n10.1,0,14,\"elm;semi\",007\n10.2,0,15,\"\",x1\n"
            "30,0,16,\"\",5\n");
  // The untraced points keep their texts: on a grid of 4 x 3 the sweep
  // leaves four.
  std::string grid = "x,y,note\n";
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j)
      grid += std::to_string(i) + "," + std::to_string(j) + ",p" + std::to_string(i) +
              std::to_string(j) + "\n";
  }
  writeFile(scratch.file("grid.csv"), grid);
  ASSERT_EQ(
      run({"trace", "grid.csv", "t2.csv", "--rd", "1", "--cyd", "1", "--untraced", "u.csv"}).status,
      0);
  EXPECT_EQ(readFile(scratch.file("t2.csv")),
            "x,y,count,chain,note\n0.3333333333333333,0.3333333333333333,3,0,p00\n1,1,1,0,p11\n"
            "1.5,1.5,2,0,p12\n2,2,1,0,p22\n3,2,1,0,p32\n");
  EXPECT_EQ(readFile(scratch.file("u.csv")), "x,y,note\n0,2,p02\n2,0,p20\n3,0,p30\n3,1,p31\n");
}

// Texts in LAS and point files have no place: the note names them; numbers
// go as before.
TEST_F(NumTexts, LasAndPointFilesLeaveTheTextsOutWithANote) {
  for (const char* target : {"t.las", "t.num"}) {
    const ProgramResult traced = run({"trace", "f.csv", target, "--rd", "0.5"});
    ASSERT_EQ(traced.status, 0) << traced.err;
    const std::string format = std::string(target) == "t.las" ? "LAS" : "bodovy soubor";
    EXPECT_NE(traced.err.find("orvidan-num: soubor '" + std::string(target) + "': " + format +
                              " neuchova texty, vynechany jsou atributy: name, tag\n"),
              std::string::npos)
        << traced.err;
  }
  ASSERT_EQ(run({"trace", "t.las", "back.csv", "--rd", "0"}).status, 0);
  EXPECT_EQ(readFile(scratch.file("back.csv")).substr(0, 53),
            "x,y,count,chain,z,intensity,return_number,classificat");
  const ProgramResult exported = run({"export", "f.csv", "e.las"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(
      exported.err.substr(0, exported.err.find('\n') + 1),
      "orvidan-num: soubor 'e.las': LAS neuchova texty, vynechany jsou atributy: name, tag\n");
}

// GIS targets hold texts as String fields (a shapefile's as wide as its
// longest text, in UTF-8 as its .cpg says), as GDAL's ogrinfo reads them;
// what ogr2ogr writes of the source is traced to the same centroids.
TEST_F(NumTexts, GisTargetsHoldStringFieldsThatGdalReads) {
  if (!ORVIDAN_HAVE_GDAL) GTEST_SKIP() << "built without GDAL";
  writeFile(scratch.file("f.csv"), kField + "50,0,\xC5\x98\xC3\xAD\x70,6,17\n");
  for (const char* target : {"t.gpkg", "t.shp", "t.geojson", "t.fgb"}) {
    ASSERT_EQ(run({"trace", "f.csv", target, "--rd", "0.5"}).status, 0) << target;
    const std::string listing = gdalTool("ogrinfo", {"-ro", "-al", "-q", target});
    for (const std::string value : {"name (String) = oak", "name (String) = elm;semi",
                                    "name (String) = \xC5\x98\xC3\xAD\x70", "tag (String) = x1"}) {
      EXPECT_NE(listing.find("  " + value + "\n"), std::string::npos) << target << ": " << value;
    }
    // The empty text is no value.
    EXPECT_EQ(listing.find("name (String) = \n"), std::string::npos) << listing;
    ASSERT_EQ(run({"export", target, "back.csv"}).status, 0) << target;
    const std::string back = readFile(scratch.file("back.csv"));
    EXPECT_NE(back.find(",1,2,\"\",5\n"), std::string::npos) << target << ": " << back;
    EXPECT_NE(back.find(",1,3,\xC5\x98\xC3\xAD\x70,6\n"), std::string::npos)
        << target << ": " << back;
  }
  EXPECT_NE(gdalTool("ogrinfo", {"-ro", "-so", "t.shp", "t"}).find("\nname: String (8.0)\n"),
            std::string::npos);
  EXPECT_EQ(readFile(scratch.file("t.cpg")), "UTF-8");

  // A line end, which no field of a text holds, is written as a blank.
  writeFile(scratch.file("lines.geojson"),
            R"({"type": "FeatureCollection", "features": [{"type": "Feature", "properties": )"
            R"({"note": "two\nlines"}, "geometry": {"type": "Point", "coordinates": [1, 2]}}]})");
  const ProgramResult lines = run({"export", "lines.geojson", "lines.csv"});
  ASSERT_EQ(lines.status, 0) << lines.err;
  EXPECT_EQ(readFile(scratch.file("lines.csv")), "x,y,note\n1,2,\"two lines\"\n");
  EXPECT_EQ(lines.err,
            "orvidan-num: soubor 'lines.csv': 1 pole s koncem radku zapsano s mezerou misto nej "
            "(pole textu konec radku neuchova)\n"
            "orvidan-num: zapsan 1 bod do 'lines.csv'\n");

  writeFile(scratch.file("f.csv"), kField);
  gdalTool("ogr2ogr", {"-f", "GPKG", "source.gpkg", "f.csv", "-oo", "X_POSSIBLE_NAMES=x", "-oo",
                       "Y_POSSIBLE_NAMES=y", "-oo", "Z_POSSIBLE_NAMES=z", "-oo",
                       "KEEP_GEOM_COLUMNS=NO", "-oo", "AUTODETECT_TYPE=YES"});
  EXPECT_NE(gdalTool("ogrinfo", {"-ro", "-so", "source.gpkg", "f"}).find("\ntag: String"),
            std::string::npos);
  ASSERT_EQ(run({"trace", "source.gpkg", "t.csv", "--rd", "0.5"}).status, 0);
  // GDAL's String field keeps "02" as written: "1", "02" and "2" once each,
  // the smallest in byte order is "02".
  EXPECT_EQ(readFile(scratch.file("t.csv")),
            "x,y,count,chain,z,name,tag\n"
            "0.10000000000000002,0,3,0,11,oak,02\n"
            "10.1,0,3,1,14,\"elm;semi\",x1\n"
            "30,0,1,2,16,\"\",5\n");
}

}  // namespace
}  // namespace orvidan::num

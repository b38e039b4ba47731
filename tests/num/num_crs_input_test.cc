// Whole-program tests of the coordinate systems orvidan-num takes from files
// and words: the sidecar NAME.num.prj beside a point file, the file of --crs
// @FILE, the text of --crs and the WKT record of a LAS file. Each passes one
// check (a regular file of at most 1 MiB, not reached by a link out of its
// folder, that holds a system) or is refused, a LAS record with a warning;
// its bytes are never copied otherwise. Standard error, exit status and the
// folder are compared; the LAS files come from the independent writer
// (tests/las_check/make_las.py).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::folderState;
using orvidan::testing::namesIn;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::writeFile;

const std::string kError = "orvidan-num: Chyba: ";
const std::string kWkt =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";

// The project's runs, each stopped after a while: a read that blocks would
// otherwise hold the test for ever. Under memcheck, which the stopping would
// leave out, a run is not stopped.
class CrsInput : public NumRunTest {
 protected:
  ProgramResult runBounded(const std::vector<std::string>& args, const std::string& folder) {
    if (orvidan::testing::runsUnderMemcheck(ORVIDAN_NUM_PROGRAM)) {
      return runProgram(ORVIDAN_NUM_PROGRAM, args, folder);
    }
    std::vector<std::string> words = {"20", ORVIDAN_NUM_PROGRAM};
    words.insert(words.end(), args.begin(), args.end());
    return runProgram("/usr/bin/timeout", words, folder);
  }

  // Writes a LAS 1.4 file of two points by the independent writer, with
  // `records` (Python expressions of make_las's vlr() and evlr()) as its
  // variable length and extended records.
  void writeLas(const std::string& name, const std::string& vlrs, const std::string& evlrs) {
    const std::string script = "import sys; sys.path.insert(0, '" LAS_CHECK_DIR
                               "'); import make_las as m; "
                               "from pathlib import Path; "
                               "m.make(Path('.'), '" +
                               name +
                               "', 4, 6, 2, (0.01, 0.01, 0.01), (0.0, 0.0, 0.0), "
                               "vlrs=[" +
                               vlrs + "], evlrs=[" + evlrs + "])";
    const ProgramResult made = runProgram(PYTHON3_PROGRAM, {"-c", script}, scratch.path());
    ASSERT_EQ(made.status, 0) << made.err;
    std::filesystem::remove(scratch.file(name + ".expected"));
  }
};

// A sidecar that is no regular file of a system inside its folder's tree
// fails every command that reads it, with one message and nothing written:
// the bytes of a file a link leads to elsewhere, a pipe, a device or words
// are never taken for a system, and a pipe never holds a command.
TEST_F(CrsInput, ASidecarThatIsNoSystemFileFailsEveryCommandThatReadsIt) {
  const std::string work = scratch.file("work");
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(scratch.file("outside"));
  writeFile(scratch.file("outside/system.prj"), kWkt + "\n");
  writeFile(work + "/a.num", encodePoints({{0, 0}, {1, 1}}));
  writeFile(work + "/pts.txt", "1 2\n");
  const std::string notRegular =
      "soubor 'a.num.prj' se souradnicovym systemem neni obycejny soubor";
  const std::string outside =
      "soubor 'a.num.prj' se souradnicovym systemem je odkaz mimo svuj adresar";
  const std::string noSystem =
      "soubor 'a.num.prj' neobsahuje souradnicovy system (EPSG:cislo nebo WKT)";
  struct Sidecar {
    const char* name;
    std::string error;
    void (*make)(const std::string& sidecar);
  };
  const Sidecar sidecars[] = {
      {"a link out of the folder", outside,
       [](const std::string& sidecar) {
         std::filesystem::create_symlink("../outside/system.prj", sidecar);
       }},
      {"a link to the password file", outside,
       [](const std::string& sidecar) { std::filesystem::create_symlink("/etc/passwd", sidecar); }},
      {"a link to a device", outside,
       [](const std::string& sidecar) { std::filesystem::create_symlink("/dev/zero", sidecar); }},
      {"a named pipe", notRegular,
       [](const std::string& sidecar) { ASSERT_EQ(::mkfifo(sidecar.c_str(), 0644), 0); }},
      {"a link to a named pipe", notRegular,
       [](const std::string& sidecar) {
         ASSERT_EQ(::mkfifo((sidecar + ".pipe").c_str(), 0644), 0);
         std::filesystem::create_symlink("a.num.prj.pipe", sidecar);
       }},
      {"words", noSystem, [](const std::string& sidecar) { writeFile(sidecar, "hello world\n"); }},
      {"bytes", noSystem,
       [](const std::string& sidecar) {
         writeFile(sidecar, std::string("\x8f\x01PROJCS[\"\x02\"]", 13));
       }},
      {"a system cut short", noSystem,
       [](const std::string& sidecar) { writeFile(sidecar, kWkt.substr(0, 40)); }},
      {"two megabytes",
       "soubor 'a.num.prj' se souradnicovym systemem ma 2097152 bytu, vic nez 1048576",
       [](const std::string& sidecar) {
         writeFile(sidecar, "PROJCS[\"" + std::string(2097152 - 10, 'n') + "\"]");
       }},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"info", "a.num"},
      {"export", "a.num", "out.las"},
      {"export", "a.num", ORVIDAN_HAVE_GDAL ? "out.gpkg" : "out.las"},
      {"trace", "a.num", "t.num", "--rd", "1"},
      {"plot", "a.num", "--rd", "1", "-o", "p.svg"},
      {"import", "pts.txt", "b.num", "--crs-of", "a.num"},
      {"export", "a.num", "out.las", "--crs-of", "a.num"},
  };
  for (const Sidecar& sidecar : sidecars) {
    sidecar.make(work + "/a.num.prj");
    const auto before = folderState(work);
    for (const auto& command : commands) {
      const ProgramResult result = runBounded(command, work);
      EXPECT_EQ(result.status, 1) << sidecar.name << ": " << command[0];
      EXPECT_EQ(result.err, kError + sidecar.error + "\n") << sidecar.name << ": " << command[0];
      EXPECT_EQ(result.out, "") << sidecar.name << ": " << command[0];
      EXPECT_EQ(folderState(work), before) << sidecar.name << ": " << command[0];
    }
    std::filesystem::remove(work + "/a.num.prj");
    std::filesystem::remove(work + "/a.num.prj.pipe");
  }
}

// A link within the folder's tree is a sidecar like a file, and the system
// it holds travels on.
TEST_F(CrsInput, ASidecarLinkedWithinItsFolderIsTaken) {
  std::filesystem::create_directories(scratch.file("systems"));
  writeFile(scratch.file("systems/wgs84.prj"), "  " + kWkt + "\n\n");
  writeFile(scratch.file("a.num"), encodePoints({{0, 0}, {1, 1}}));
  std::filesystem::create_symlink("systems/wgs84.prj", scratch.file("a.num.prj"));
  const ProgramResult info = run({"info", "a.num"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Souradnicovy system: WGS 84\n"), std::string::npos) << info.out;
  ASSERT_EQ(run({"trace", "a.num", "t.num", "--rd", "1"}).status, 0);
  EXPECT_EQ(readFile(scratch.file("t.num.prj")), kWkt + "\n");
}

// The file of --crs @FILE passes the same check: a pipe is refused at once,
// a file too long is refused by its size, and so are a code 0 and text that
// is no system given as the option's word.
TEST_F(CrsInput, TheFileAndTheTextOfCrsPassTheSameCheck) {
  writeFile(scratch.file("pts.txt"), "1 2\n");
  ASSERT_EQ(::mkfifo(scratch.file("pipe.prj").c_str(), 0644), 0);
  writeFile(scratch.file("long.prj"), "PROJCS[\"" + std::string(1048576, 'n') + "\"]");
  struct Case {
    std::string crs;
    std::string error;
  };
  const std::string usage = "volba --crs: ocekavano EPSG:cislo, text WKT nebo @SOUBOR, nalezeno '";
  const Case cases[] = {
      {"@pipe.prj", "soubor 'pipe.prj' se souradnicovym systemem neni obycejny soubor\n"},
      {"@long.prj",
       "soubor 'long.prj' se souradnicovym systemem ma 1048586 bytu, vic nez 1048576\n"},
      {"EPSG:0", usage + "EPSG:0'\norvidan-num: Zkuste 'orvidan-num --help'.\n"},
      {"FOO[1]", usage + "FOO[1]'\norvidan-num: Zkuste 'orvidan-num --help'.\n"},
      {"PROJCS[\"a\"]]", usage + "PROJCS[\"a\"]]'\norvidan-num: Zkuste 'orvidan-num --help'.\n"},
      {"PROJCS[\"a]", usage + "PROJCS[\"a]'\norvidan-num: Zkuste 'orvidan-num --help'.\n"},
      {"PROJCS[1]", usage + "PROJCS[1]'\norvidan-num: Zkuste 'orvidan-num --help'.\n"},
  };
  const auto before = folderState(scratch.path());
  for (const Case& c : cases) {
    const ProgramResult result =
        runBounded({"import", "pts.txt", "b.num", "--crs", c.crs}, scratch.path());
    EXPECT_EQ(result.status, 1) << c.crs;
    EXPECT_EQ(result.err, kError + c.error) << c.crs;
    EXPECT_EQ(folderState(scratch.path()), before) << c.crs;
  }
}

// A sidecar the project writes has its point file's permission bits, not
// those of the file it was taken from or of the sidecar it replaces.
TEST_F(CrsInput, AWrittenSidecarHasItsPointFilesMode) {
  const ::mode_t savedMask = ::umask(022);
  writeFile(scratch.file("a.num"), encodePoints({{0, 0}, {1, 1}}));
  writeFile(scratch.file("a.num.prj"), kWkt + "\n");
  writeFile(scratch.file("pts.txt"), "1 2\n");
  ASSERT_EQ(::chmod(scratch.file("a.num.prj").c_str(), 0640), 0);
  struct Case {
    std::vector<std::string> args;
    const char* target;
    ::mode_t targetMode;  // of the point file before the run; 0: none
  };
  const Case cases[] = {
      {{"trace", "a.num", "t.num", "--rd", "1"}, "t.num", 0},
      {{"trace", "a.num", "t.num", "--rd", "1"}, "t.num", 0600},
      {{"import", "pts.txt", "b.num", "--crs-of", "a.num"}, "b.num", 0},
      {{"import", "pts.txt", "b.num", "--crs", "@a.num.prj"}, "b.num", 0664},
  };
  for (const Case& c : cases) {
    const std::string target = scratch.file(c.target);
    std::filesystem::remove(target);
    writeFile(target + ".prj", "EPSG:4326\n");
    ASSERT_EQ(::chmod((target + ".prj").c_str(), 0604), 0);
    if (c.targetMode != 0) {
      writeFile(target, "old");
      ASSERT_EQ(::chmod(target.c_str(), c.targetMode), 0);
    }
    const ProgramResult result = run(c.args);
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat points {};
    struct stat sidecar {};
    ASSERT_EQ(::stat(target.c_str(), &points), 0);
    ASSERT_EQ(::stat((target + ".prj").c_str(), &sidecar), 0);
    EXPECT_EQ(points.st_mode & 07777, c.targetMode != 0 ? c.targetMode : 0644) << c.args[0];
    EXPECT_EQ(sidecar.st_mode & 07777, points.st_mode & 07777) << c.args[0];
    EXPECT_EQ(readFile(target + ".prj"), kWkt + "\n") << c.args[0];
  }
  ::umask(savedMask);
}

// A WKT record of a LAS file that holds no system, or more than 1 MiB, is
// passed over with a warning: the points come in, the system of the GeoTIFF
// keys where the file has one, else none, and the old sidecar goes.
TEST_F(CrsInput, AWktRecordOfLasThatIsNoSystemIsPassedOverWithAWarning) {
  const std::string wkt = "m.vlr('LASF_Projection', 2112, ";
  const std::string ewkt = "m.evlr('LASF_Projection', 2112, ";
  const std::string keys = "m.vlr('LASF_Projection', 34735, m.geo_keys([(1024, 2), (2048, 4326)]))";
  struct Case {
    const char* name;
    std::string vlrs;
    std::string evlrs;
    std::string warning;
    bool keys;  // the GeoTIFF keys name EPSG:4326
  };
  const std::string noText =
      "orvidan-num: Varovani: soubor 'f.las': zaznam WKT souradnicoveho "
      "systemu neobsahuje text WKT; system se z nej nezachova\n";
  const Case cases[] = {
      {"words", wkt + "b'hello world\\0')", "", noText, false},
      {"bytes", wkt + "bytes(range(1, 200)))", "", noText, false},
      {"words beside keys", keys + ", " + wkt + "b'hello world\\0')", "", noText, true},
      {"seventeen megabytes", "", ewkt + "b'PROJCS[\"' + b'n' * (17 << 20) + b'\"]\\0')",
       "orvidan-num: Varovani: soubor 'f.las': zaznam WKT souradnicoveho systemu ma 17825803 "
       "bytu, vic nez 1048576; system se z nej nezachova\n",
       false},
  };
  for (const Case& c : cases) {
    writeLas("f", c.vlrs, c.evlrs);
    writeFile(scratch.file("field.num.prj"), kWkt + "\n");
    const ProgramResult result = run({"import", "f.las", "field.num"});
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    std::string expected = c.warning +
                           "orvidan-num: nacteny 2 body ze souboru 'f.las', zapsany do "
                           "'field.num'\n";
    if (!c.keys) {
      expected +=
          "orvidan-num: odstranen soubor 'field.num.prj' s drivejsim souradnicovym "
          "systemem\n";
    }
    if (c.keys) {
      EXPECT_EQ(result.err.rfind(expected, 0), 0u) << c.name << ": " << result.err;
      EXPECT_NE(result.err.find("ulozen do 'field.num.prj'"), std::string::npos) << result.err;
      EXPECT_EQ(readFile(scratch.file("field.num.prj"))
                    .rfind(ORVIDAN_HAVE_GDAL ? "GEOGCS[\"WGS 84\"" : "EPSG:4326", 0),
                0u)
          << c.name;
    } else {
      EXPECT_EQ(result.err, expected) << c.name;
      EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"f.las", "field.num"})) << c.name;
    }
  }
}

}  // namespace
}  // namespace orvidan::num

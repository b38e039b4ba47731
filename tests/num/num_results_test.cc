// Whole-program tests of a command's results as one whole: every target of
// a command (the point file, its sidecar, --untraced) is prepared before any
// is put in place, so a failure leaves every old target as it was; two
// results that are one file, or a result that is an input, are refused
// before anything is read. Standard error, exit status and folders are
// compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "num_run.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::encodePoints;
using orvidan::testing::ProgramResult;
using orvidan::testing::readFile;
using orvidan::testing::runProgram;
using orvidan::testing::writeFile;

const std::string kError = "orvidan-num: Chyba: ";

// Every regular file of a folder with its bytes, and each link's target.
std::map<std::string, std::string> folderState(const std::string& folder) {
  std::map<std::string, std::string> state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = std::filesystem::relative(entry.path(), folder).string();
    const auto status = std::filesystem::symlink_status(entry.path());
    if (std::filesystem::is_symlink(status)) {
      state[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (std::filesystem::is_regular_file(status)) {
      state[name] = readFile(entry.path().string());
    } else {
      state[name] = "folder";
    }
  }
  return state;
}

// The words that run orvidan-num with `args` under a file-size limit of 50
// or 100 KiB (the shell's blocks), past which a write fails.
std::vector<std::string> underSizeLimit(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"-c", "ulimit -f 100 && exec \"$0\" \"$@\"",
                                    ORVIDAN_NUM_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

class NumResults : public NumRunTest {
 protected:
  void SetUp() override {
    writeFile(scratch.file("src.num"), encodePoints({{0, 0}, {1, 1}, {0.01, 0}, {5, 5}}));
  }
};

// With a sidecar that cannot be written, neither the point file nor the old
// sidecar changes: the points wait for their system.
TEST_F(NumResults, ASidecarThatCannotBeWrittenLeavesThePointFileAsItWas) {
  const std::string wide = "PROJCS[\"" + std::string(200000, 'n') + "\"]";
  writeFile(scratch.file("wide.prj"), wide);
  writeFile(scratch.file("src.num.prj"), wide);
  writeFile(scratch.file("pts.txt"), "1 2\n");
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"import", "pts.txt", "t.num", "--crs", "@wide.prj"},
                                             {"trace", "src.num", "t.num", "--rd", "1"}}) {
    writeFile(scratch.file("t.num"), "old");
    writeFile(scratch.file("t.num.prj"), "EPSG:4326\n");
    const auto before = folderState(scratch.path());
    const ProgramResult result = runProgram("/bin/sh", underSizeLimit(args), scratch.path());
    EXPECT_EQ(result.status, 1) << args[0];
    EXPECT_EQ(result.err.substr(result.err.find(kError)),
              kError + "nelze zapsat soubor 't.num.prj' (prekrocena mez velikosti souboru)\n")
        << args[0];
    EXPECT_EQ(folderState(scratch.path()), before) << args[0];
  }
}

// Two results that are one file, by any name or link, or a result that is
// an input, are refused before anything is read or written.
TEST_F(NumResults, ResultsThatAreOneFileAreRefusedBeforeAnythingIsRead) {
  writeFile(scratch.file("out.num"), "old");
  std::filesystem::create_hard_link(scratch.file("out.num"), scratch.file("hard.num"));
  std::filesystem::create_symlink("out.num", scratch.file("soft.num"));
  std::filesystem::create_symlink("new.num", scratch.file("dangling.num"));
  writeFile(scratch.file("P.num.prj"), "1 2\n3 4\n");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<std::string> trace = {"trace", "src.num", "--rd", "1"};
  const auto traced = [&](std::vector<std::string> more) {
    std::vector<std::string> args = trace;
    args.insert(args.begin() + 2, more.begin(), more.end());
    return args;
  };
  const Case cases[] = {
      {traced({"new.num", "--untraced", "new.num"}),
       "vystupy 'new.num' a 'new.num' jsou tentyz soubor"},
      {traced({"new.num", "--untraced", "./new.num"}),
       "vystupy 'new.num' a './new.num' jsou tentyz soubor"},
      {traced({"out.num", "--untraced", "hard.num"}),
       "vystupy 'out.num' a 'hard.num' jsou tentyz soubor"},
      {traced({"soft.num", "--untraced", "out.num"}),
       "vystupy 'soft.num' a 'out.num' jsou tentyz soubor"},
      {traced({"dangling.num", "--untraced", "new.num"}),
       "vystupy 'dangling.num' a 'new.num' jsou tentyz soubor"},
      {traced({"out.gpkg", "--untraced", "out.gpkg"}),
       "vystupy 'out.gpkg' a 'out.gpkg' jsou tentyz soubor"},
      {traced({"new.num", "--untraced", "new.num.prj"}),
       "vystupy 'new.num.prj' a 'new.num.prj' jsou tentyz soubor"},
      {traced({"new.shp", "--untraced", "new.dbf"}),
       "vystupy 'new.dbf' a 'new.dbf' jsou tentyz soubor"},
      {traced({"src.num.prj"}), "vystup 'src.num.prj' je tentyz soubor jako vstup 'src.num.prj'"},
      {{"import", "P.num.prj", "P.num"},
       "vystup 'P.num.prj' je tentyz soubor jako vstup 'P.num.prj'"},
  };
  writeFile(scratch.file("src.num.prj"), "EPSG:4326\n");
  const auto before = folderState(scratch.path());
  for (const Case& c : cases) {
    const ProgramResult result = run(c.args);
    EXPECT_EQ(result.status, 1) << c.error;
    EXPECT_EQ(result.err, kError + c.error + "\n");
    EXPECT_EQ(folderState(scratch.path()), before) << c.error;
  }
}

// A GIS result that fails once the point file is written leaves the point
// file as it was.
TEST_F(NumResults, AGisResultThatFailsLeavesThePointFileAsItWas) {
  if (!ORVIDAN_HAVE_GDAL) GTEST_SKIP() << "a build without GDAL";
  writeFile(scratch.file("t.num"), "old");
  std::filesystem::create_directory(scratch.file("u.geojson"));
  struct Case {
    const char* untraced;
    std::string error;
  };
  const Case cases[] = {
      {"missing/u.gpkg", "soubor 'missing/u.gpkg' nelze zapsat: soubor nebo adresar neexistuje"},
      {"u.geojson", "soubor 'u.geojson' nelze zapsat: je to adresar"},
  };
  const auto before = folderState(scratch.path());
  for (const Case& c : cases) {
    const ProgramResult result =
        run({"trace", "src.num", "t.num", "--rd", ".05", "--untraced", c.untraced});
    EXPECT_EQ(result.status, 1) << c.untraced;
    EXPECT_EQ(result.err, kError + c.error + "\n") << c.untraced;
    EXPECT_EQ(folderState(scratch.path()), before) << c.untraced;
  }
}

}  // namespace
}  // namespace orvidan::num

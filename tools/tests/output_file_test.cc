/*
 * Takes an OutputFile through open, write and commit on real files and checks what the scratch
 * folder holds afterwards. For a plain file, new contents gather in a temporary file beside the
 * target and replace it at commit; without a successful commit the temporary file goes with the
 * object. A full disk and short writes are staged by putting a lambda into the table that
 * systemCalls() returns. Inner blocks end the object's life before leftovers are looked for.
 */
#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "system_calls.h"
#include "program_run.h"

namespace orvidan::num {
namespace {

using orvidan::testing::namesIn;
using orvidan::testing::readFile;
using orvidan::testing::ScratchDir;
using orvidan::testing::writeFile;

// A scratch folder holding "out.num" with old contents, and the system call
// table restored after each test.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(target, "old"); }
  // The table is shared by the whole process, so a replaced entry would otherwise reach the tests
  // that follow.
  void TearDown() override { systemCalls() = posixSystemCalls(); }

  ScratchDir scratch;
  const std::string target = scratch.file("out.num");
  int errorNumber = -1;
};

TEST_F(OutputFileTest, CommitReplacesTheTargetAndLeavesNothingElse) {
  {
    OutputFile output;
    ASSERT_TRUE(output.open(target.c_str(), errorNumber));
    ASSERT_TRUE(output.write("new "));
    ASSERT_TRUE(output.write(std::string(200000, 'x')));
    // After 200,004 bytes the target still reads as before: a reader never meets a half-written
    // file under its name.
    EXPECT_EQ(readFile(target), "old");
    ASSERT_TRUE(output.commit(errorNumber));
  }
  EXPECT_EQ(readFile(target), "new " + std::string(200000, 'x'));
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.num"});
}

TEST_F(OutputFileTest, WithoutCommitTheTargetStaysAndTheTemporaryFileGoes) {
  {
    OutputFile output;
    ASSERT_TRUE(output.open(target.c_str(), errorNumber));
    ASSERT_TRUE(output.write("half"));
    // The two names are out.num and the temporary file, still there while the object lives.
    EXPECT_EQ(namesIn(scratch.path()).size(), 2u);
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.num"});
}

TEST_F(OutputFileTest, AFullDiskFailsTheCommitAndLeavesNoFile) {
  systemCalls().write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  const std::string fresh = scratch.file("fresh.num");
  {
    OutputFile output;
    ASSERT_TRUE(output.open(fresh.c_str(), errorNumber));
    // The result is left unchecked, since three bytes may wait in a buffer or be written at once;
    // only the commit has to report the failure.
    output.write("abc");
    EXPECT_FALSE(output.commit(errorNumber));
    EXPECT_EQ(errorNumber, ENOSPC);
    EXPECT_FALSE(output.write("more"));
  }
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.num"});
}

TEST_F(OutputFileTest, AShortWriteIsContinued) {
  // Passes at most 7 bytes on to the real call. If the 30 bytes of the text arrive as one request,
  // they need five calls, of 7, 7, 7, 7 and 2 bytes, each starting where the last one stopped.
  systemCalls().write = [](int fd, const void* bytes, size_t count) -> ssize_t {
    return posixSystemCalls().write(fd, bytes, count > 7 ? 7 : count);
  };
  {
    OutputFile output;
    ASSERT_TRUE(output.open(target.c_str(), errorNumber));
    ASSERT_TRUE(output.write("a longer text than seven bytes"));
    ASSERT_TRUE(output.commit(errorNumber));
  }
  EXPECT_EQ(readFile(target), "a longer text than seven bytes");
}

TEST_F(OutputFileTest, AMissingFolderCannotBeOpened) {
  OutputFile output;
  EXPECT_FALSE(output.open(scratch.file("no/such/out.num").c_str(), errorNumber));
  EXPECT_EQ(errorNumber, ENOENT);
}

TEST_F(OutputFileTest, AFolderAsTargetIsRefusedBeforeAnyFileIsMade) {
  const std::string folder = scratch.file("folder");
  std::filesystem::create_directory(folder);
  OutputFile output;
  EXPECT_FALSE(output.open(folder.c_str(), errorNumber));
  EXPECT_EQ(errorNumber, EISDIR);
  // The extra parentheses keep the macro from taking the comma inside the braces as the end of its
  // argument.
  EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"folder", "out.num"}));
}

TEST_F(OutputFileTest, ADeviceIsWrittenInPlaceNotReplaced) {
  {
    OutputFile output;
    ASSERT_TRUE(output.open("/dev/null", errorNumber));
    ASSERT_TRUE(output.write("gone"));
    ASSERT_TRUE(output.commit(errorNumber));
  }
  struct stat status {};
  ASSERT_EQ(::stat("/dev/null", &status), 0);
  // Renaming a temporary file over the device would have left a regular file here.
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  OutputFile full;
  // /dev/full accepts being opened but answers writes with ENOSPC, so this failure comes from the
  // system itself and not from a replaced table entry.
  ASSERT_TRUE(full.open("/dev/full", errorNumber));
  full.write("x");
  EXPECT_FALSE(full.commit(errorNumber));
  EXPECT_EQ(errorNumber, ENOSPC);
}

TEST_F(OutputFileTest, ANewFileGetsTheModeOfThePlainFileLessTheUmask) {
  // The mask belongs to the process, so it is put back below. A plain file asks for 0666, and
  // taking away 027 leaves 0640; a temporary file kept at the private mode 0600 would fail the
  // check.
  const mode_t saved = ::umask(027);
  const std::string fresh = scratch.file("fresh.num");
  {
    OutputFile output;
    ASSERT_TRUE(output.open(fresh.c_str(), errorNumber));
    ASSERT_TRUE(output.commit(errorNumber));
  }
  ::umask(saved);
  struct stat status {};
  ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace orvidan::num

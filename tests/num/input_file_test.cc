// Inputs read as they were when opened: a file that shrinks while it is read
// is a failure, one that grows is read up to its first size.
#include "input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "program_run.h"
#include "system_calls.h"
#include "whole_input.h"

namespace orvidan::num {
namespace {

using orvidan::testing::ScratchDir;
using orvidan::testing::writeFile;

// fstat that reports a size `sizeChange` bytes off the true one, as if the
// file changed size between fstat and the reads.
long sizeChange = 0;
int shiftedFstat(int fd, struct stat* status) {
  const int result = ::fstat(fd, status);
  status->st_size += sizeChange;
  return result;
}

class InputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(path, std::string(100000, 'a'));
    systemCalls().fstat = shiftedFstat;
  }
  void TearDown() override { systemCalls() = posixSystemCalls(); }

  ScratchDir scratch;
  const std::string path = scratch.file("field.num");
  int errorNumber = -1;
};

TEST_F(InputFileTest, AFileThatShrankFails) {
  sizeChange = 60000;
  WholeInput input;
  EXPECT_EQ(readWholeInput(path.c_str(), input, errorNumber), InputStatus::shrank);
  EXPECT_EQ(input.size, 0);
  EXPECT_EQ(input.expected, 160000);
  EXPECT_EQ(input.found, 100000);
}

TEST_F(InputFileTest, AFileThatGrewIsReadUpToItsFirstSize) {
  sizeChange = -30000;
  WholeInput input;
  ASSERT_EQ(readWholeInput(path.c_str(), input, errorNumber), InputStatus::ok);
  EXPECT_EQ(input.size, 70000);
}

TEST_F(InputFileTest, BlocksEndAtTheSizeAndAShrinkIsSeenAtTheEnd) {
  sizeChange = 1;
  InputFile file;
  ASSERT_EQ(file.open(path.c_str(), errorNumber), InputStatus::ok);
  EXPECT_EQ(file.size(), 100001);
  EXPECT_FALSE(file.isStream());
  std::string block(65536, '\0');
  std::int64_t got = 0;
  ASSERT_EQ(file.read(block.data(), 65536, got, errorNumber), InputStatus::ok);
  ASSERT_EQ(file.read(block.data(), 65536, got, errorNumber), InputStatus::ok);
  EXPECT_EQ(file.bytesRead(), 100000);
  EXPECT_EQ(file.read(block.data(), 65536, got, errorNumber), InputStatus::shrank);
  EXPECT_EQ(got, 0);
}

}  // namespace
}  // namespace orvidan::num

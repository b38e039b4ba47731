// A field of more than 2^31 bytes, 134217729 points, traced end to end. The
// file is sparse, so it reads as zeros: every point lies at (0, 0), the first
// gather absorbs them all and the one record is the centroid (0, 0). The size
// and the count need all 64 bits of their lines. Needs about 4.7 GB of memory
// and 5 seconds optimised (minutes under the sanitizers); registered
// under the CTest label "huge", which the test workflows and the memcheck run
// leave out and the "huge" test preset runs alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "expected_output.h"
#include "program_run.h"

namespace orvidan::testing {
namespace {

TEST(HugeFieldTest, FieldOfMoreThanTwoGigabytesIsTracedWhole) {
  constexpr long long kPoints = (1LL << 27) + 1;
  constexpr long long kBytes = kPoints * 16;
  static_assert(kBytes > (1LL << 31));
  ScratchDir dir;
  const int fd = ::open(dir.file("huge.num").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, kBytes), 0);
  ::close(fd);

  const ProgramResult result = runProgram(ORVIDAN_PROGRAM, {"-fic", "huge.num"}, dir.path());
  EXPECT_EQ(result.out, tracingHeading("huge.num", "out.num", "0.020000", "0.200000") +
                            sizeAndCount(kBytes, kPoints) +
                            sweepOpening("huge.num", "out.num", "0.000000,0.000000") +
                            statistics(0, 1, 0));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(dir.file("out.num")), std::string(16, '\0'));
}

}  // namespace
}  // namespace orvidan::testing

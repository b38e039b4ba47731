/*
 * Drives OutputFile through open, write and commit on real files, then looks at the target's
 * contents and at the names left in the scratch folder. Failures and missing file system features
 * are produced by swapping entries of the shared systemCalls() table, which the fixture puts back
 * after each test. The later parameterized tests repeat the same checks for three ways of holding
 * the unfinished result, and with a child process that is ended by a signal while it writes.
 */
#include "output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
  // The table outlives the test object, so a replaced entry left in it would reach the tests that
  // follow.
  void TearDown() override { systemCalls() = posixSystemCalls(); }

  // Must stay declared before target, whose initializer calls scratch.file: members are
  // initialized in the order of their declaration.
  ScratchDir scratch;
  const std::string target = scratch.file("out.num");
  // No errno value is negative, so a failed call that forgot to report its error can't match an
  // expected one by chance.
  int errorNumber = -1;
};

TEST_F(OutputFileTest, CommitReplacesTheTargetAndLeavesNothingElse) {
  {
    // The inner block ends the object's life, so the checks after it see the folder as the
    // destructor leaves it.
    OutputFile output;
    ASSERT_TRUE(output.open(target.c_str(), errorNumber));
    ASSERT_TRUE(output.write("new "));
    ASSERT_TRUE(output.write(std::string(200000, 'x')));
    // Nothing may reach the target before commit, not even after 200004 bytes have been written.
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
    // The temporary file has no name while it is written.
    EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.num"});
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.num"});
}

TEST_F(OutputFileTest, AFullDiskFailsTheCommitAndLeavesNoFile) {
  // Fails like a full disk: -1 with errno set, which commit must hand on to the caller.
  systemCalls().write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  const std::string fresh = scratch.file("fresh.num");
  {
    OutputFile output;
    ASSERT_TRUE(output.open(fresh.c_str(), errorNumber));
    // The result is left unchecked, since the failure need not show here; commit must report it at
    // the latest.
    output.write("abc");
    EXPECT_FALSE(output.commit(errorNumber));
    EXPECT_EQ(errorNumber, ENOSPC);
    // A failed output stays failed: later writes are refused as well.
    EXPECT_FALSE(output.write("more"));
  }
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.num"});
}

TEST_F(OutputFileTest, AShortWriteIsContinued) {
  systemCalls().write = [](int fd, const void* bytes, size_t count) -> ssize_t {
    // Goes to the POSIX table directly, since a call through systemCalls() would land in this
    // function again without end. Handed over in one piece, the 30 bytes below take five calls: 7,
    // 7, 7, 7 and 2.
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
  // The refusal must come from open, before the caller has spent work on a result that could not
  // be put in place.
  EXPECT_EQ(errorNumber, EISDIR);
  EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"folder", "out.num"}));
}

TEST_F(OutputFileTest, ADeviceIsWrittenInPlaceNotReplaced) {
  {
    OutputFile output;
    // Replacing a device by renaming a file over it would leave a plain file under its name, which
    // the S_ISCHR check below would catch.
    ASSERT_TRUE(output.open("/dev/null", errorNumber));
    ASSERT_TRUE(output.write("gone"));
    ASSERT_TRUE(output.commit(errorNumber));
  }
  struct stat status {};
  ASSERT_EQ(::stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  OutputFile full;
  // Linux fails writes to this device with ENOSPC, so the real system call gives the error and
  // nothing has to be injected.
  ASSERT_TRUE(full.open("/dev/full", errorNumber));
  full.write("x");
  EXPECT_FALSE(full.commit(errorNumber));
  EXPECT_EQ(errorNumber, ENOSPC);
}

TEST_F(OutputFileTest, ANewFileGetsTheModeOfThePlainFileLessTheUmask) {
  // The usual 0666 less 027 gives 0640, the mode expected below. The umask belongs to the whole
  // process, so it is put back before the assertions that could leave the test.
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

TEST_F(OutputFileTest, AnExistingFileKeepsItsModeAndOwner) {
  // With this umask a newly made file would get 0644, which none of the cases uses, so a matching
  // mode must have been carried over from the old file.
  const mode_t saved = ::umask(022);
  struct Case {
    mode_t mode;
    bool givenAway;  // owned by another user (only root can set this up)
  };
  for (const Case c : {Case{0600, false}, Case{0640, false}, Case{0755, false}, Case{0600, true}}) {
    if (c.givenAway && ::geteuid() != 0) continue;
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    if (c.givenAway) {
      ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    // Taken after chmod and chown, so that it holds the owner and group the commit has to keep.
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    {
      OutputFile output;
      ASSERT_TRUE(output.open(target.c_str(), errorNumber));
      ASSERT_TRUE(output.write("new"));
      ASSERT_TRUE(output.commit(errorNumber));
    }
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    // The wider mask also compares the set-user-ID, set-group-ID and sticky bits.
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(readFile(target), "new");
  }
  ::umask(saved);
}

// Targets given through symbolic links: the link stays, the file it names
// gets the result.
TEST_F(OutputFileTest, ALinkIsFollowedToTheFileItNames) {
  std::filesystem::create_directory(scratch.file("real"));
  writeFile(scratch.file("real/data.num"), "old");
  struct Case {
    const char* link;
    const char* pointsTo;
    const char* written;  // the file that must hold the result
  };
  // Kept in a named string because the table below stores only its c_str() pointer.
  const std::string absolute = scratch.file("real/data.num");
  // The order matters: "chain" points to the link "relative" made two rounds before, so the links
  // stay until all cases have run. "real/up" shows that a relative link counts from its own
  // folder, where "../out.num" leads back to the scratch folder. "dangling" names a file that does
  // not exist yet and must be created.
  const Case cases[] = {
      {"same", "out.num", "out.num"},
      {"relative", "real/data.num", "real/data.num"},
      {"absolute", absolute.c_str(), "real/data.num"},
      {"chain", "relative", "real/data.num"},
      {"real/up", "../out.num", "out.num"},
      {"dangling", "real/new.num", "real/new.num"},
  };
  for (const Case& c : cases) {
    const std::string link = scratch.file(c.link);
    std::filesystem::create_symlink(c.pointsTo, link);
    {
      OutputFile output;
      ASSERT_TRUE(output.open(link.c_str(), errorNumber)) << c.link;
      // The text carries the link's name, so contents left by an earlier case with the same file
      // can't pass for this one's.
      ASSERT_TRUE(output.write(std::string("via ") + c.link));
      ASSERT_TRUE(output.commit(errorNumber)) << c.link;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.link;
    EXPECT_EQ(readFile(scratch.file(c.written)), std::string("via ") + c.link);
  }
  // Removing a symbolic link removes the link and not its file, so the listings below show just
  // the real files, and a leftover temporary file would stand out.
  for (const Case& c : cases) std::filesystem::remove(scratch.file(c.link));
  EXPECT_EQ(namesIn(scratch.path()), (std::set<std::string>{"out.num", "real"}));
  EXPECT_EQ(namesIn(scratch.file("real")), (std::set<std::string>{"data.num", "new.num"}));
  const std::string loop = scratch.file("loop");
  // A link to itself never reaches a file, so following it must end with an error instead of going
  // on forever.
  std::filesystem::create_symlink("loop", loop);
  OutputFile output;
  EXPECT_FALSE(output.open(loop.c_str(), errorNumber));
  EXPECT_EQ(errorNumber, ELOOP);
}

TEST_F(OutputFileTest, ATargetNameOfTheLongestLengthCanBeWritten) {
  // 251 + 4 = 255 bytes, the usual limit for a name on Linux. A temporary name made by adding to
  // the target's name would be too long.
  const std::string longest = scratch.file(std::string(251, 'n') + ".num");
  OutputFile output;
  ASSERT_TRUE(output.open(longest.c_str(), errorNumber)) << errorNumber;
  ASSERT_TRUE(output.commit(errorNumber));
  EXPECT_TRUE(orvidan::testing::fileExists(longest));
}

// The scratch folder whose files the injected open cannot create, and the
// injected opens themselves.
std::string gLockedFolder;

bool inLockedFolder(const char* path) {
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // doesn't scan the rest of the path.
  return std::string(path).rfind(gLockedFolder, 0) == 0;
}

// No unnamed temporary files anywhere, as on a file system without them.
int openWithoutUnnamedFiles(const char* path, int flags, mode_t mode) {
  // O_TMPFILE consists of several bits and shares one with O_DIRECTORY, so all of them are
  // compared; a test for any bit would also refuse the plain opening of a folder.
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return posixSystemCalls().open(path, flags, mode);
}

// A folder the user may not write: nothing can be made in it.
int openInALockedFolder(const char* path, int flags, mode_t mode) {
  // Only calls that would make a file are refused. Existing files in the folder still open, which
  // leaves writing into the target itself as the way to go on.
  if (inLockedFolder(path) && ((flags & O_TMPFILE) == O_TMPFILE || (flags & O_CREAT) != 0)) {
    errno = EACCES;
    return -1;
  }
  return posixSystemCalls().open(path, flags, mode);
}

// How the result is held while it is written.
enum class Holding { unnamed, named, rewrite };

// These names also become the endings of test names, where GoogleTest accepts only letters, digits
// and underscores.
const char* nameOf(Holding holding) {
  return holding == Holding::unnamed ? "unnamed" : holding == Holding::named ? "named" : "rewrite";
}

void PrintTo(Holding holding, std::ostream* out) { *out << nameOf(holding); }

// Must be called before open, which is where the injected functions take effect. For unnamed the
// table stays as it is.
void hold(Holding holding, const std::string& folder) {
  gLockedFolder = folder;
  if (holding == Holding::named) systemCalls().open = openWithoutUnnamedFiles;
  if (holding == Holding::rewrite) systemCalls().open = openInALockedFolder;
}

// OutputFileTest already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class HeldOutputFile : public OutputFileTest, public ::testing::WithParamInterface<Holding> {};

TEST_P(HeldOutputFile, CommitsAbandonsAndFailsCleanly) {
  hold(GetParam(), scratch.path());
  // Keeps the inode number, which tells a file written in place from a new one renamed over the
  // old name.
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  {
    OutputFile output;
    ASSERT_TRUE(output.open(target.c_str(), errorNumber)) << errorNumber;
    ASSERT_TRUE(output.write(std::string(100000, 'a')));
    // Only the named way shows a second file beside the target while the output is open.
    EXPECT_EQ(namesIn(scratch.path()).size(), GetParam() == Holding::named ? 2u : 1u);
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.num"});
  {
    OutputFile output;
    ASSERT_TRUE(output.open(target.c_str(), errorNumber));
    ASSERT_TRUE(output.write(std::string(100000, 'b')));
    // Swapped in after the output's own write, so the disk fills up only at the commit. The old
    // contents must survive this even when the target itself is to be rewritten.
    systemCalls().write = [](int, const void*, size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    };
    EXPECT_FALSE(output.commit(errorNumber));
    EXPECT_EQ(errorNumber, ENOSPC);
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.num"});
  // Only write is put back; the injected open stays, so the next round still runs in the way under
  // test.
  systemCalls().write = posixSystemCalls().write;
  {
    OutputFile output;
    ASSERT_TRUE(output.open(target.c_str(), errorNumber));
    ASSERT_TRUE(output.write(std::string(100000, 'c')));
    ASSERT_TRUE(output.commit(errorNumber));
  }
  EXPECT_EQ(readFile(target), std::string(100000, 'c'));
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.num"});
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  // Only a rewrite in place keeps the file itself.
  EXPECT_EQ(after.st_ino == before.st_ino, GetParam() == Holding::rewrite);
  // A new file with a 255-byte name, so a temporary name can't be made by lengthening it here
  // either.
  const std::string fresh = scratch.file(std::string(251, 'f') + ".num");
  OutputFile output;
  const bool opened = output.open(fresh.c_str(), errorNumber);
  // A new file cannot be made in a folder the user may not write.
  EXPECT_EQ(opened, GetParam() != Holding::rewrite);
  if (opened) {
    EXPECT_TRUE(output.commit(errorNumber));
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, HeldOutputFile,
                         ::testing::Values(Holding::unnamed, Holding::named, Holding::rewrite),
                         [](const ::testing::TestParamInfo<Holding>& param) {
                           // Ends the test name with the way, as in
                           // "Ways/HeldOutputFile.CommitsAbandonsAndFailsCleanly/named".
                           return std::string(nameOf(param.param));
                         });

struct SignalCase {
  Holding holding;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << nameOf(c.holding) << " " << strsignal(c.signal);
}

class InterruptedOutputFile : public OutputFileTest,
                              public ::testing::WithParamInterface<SignalCase> {};

// A child process opens the target, writes part of a result and waits to be
// ended by the signal; the folder must then hold the old target alone.
TEST_P(InterruptedOutputFile, LeavesTheTargetAsItWasAndNoOtherFile) {
  // The pipe tells the parent that the child has written its part; without it the signal could
  // arrive before the output was even open.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    // After fork the child has its own copy of the table, so the parent's stays as it was.
    hold(GetParam().holding, scratch.path());
    OutputFile output;
    int error = 0;
    // The child leaves by _exit, which runs no destructors; a normal return would let it clean up
    // the scratch folder and carry on with the parent's tests.
    if (!output.open(target.c_str(), error) || !output.write(std::string(200000, 'x'))) {
      ::_exit(2);
    }
    if (::write(ready[1], "!", 1) != 1) ::_exit(3);
    // pause returns after a handled signal, so the loop keeps the child from leaving in any way
    // but by the signal.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  // If the child ends early this returns 0, because the parent has closed its own writing end;
  // with that end open it would wait forever.
  const ssize_t got = ::read(ready[0], &byte, 1);
  ::close(ready[0]);
  ::kill(child, GetParam().signal);
  int status = 0;
  // The child is collected before the other results are asserted, so a failure below leaves no
  // process behind.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1) << "the child could not write its result";
  // The child must die of the signal itself. One that caught it, cleaned up and then exited
  // normally would fail here.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(namesIn(scratch.path()), std::set<std::string>{"out.num"});
}

// SIGKILL is paired only with the unnamed way: it can't be caught, so no code could remove a named
// file, while the system drops an unnamed one along with its last descriptor.
INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedOutputFile,
    ::testing::Values(SignalCase{Holding::unnamed, SIGINT}, SignalCase{Holding::unnamed, SIGKILL},
                      SignalCase{Holding::named, SIGINT}, SignalCase{Holding::named, SIGTERM},
                      SignalCase{Holding::named, SIGHUP}, SignalCase{Holding::rewrite, SIGINT},
                      SignalCase{Holding::rewrite, SIGTERM}, SignalCase{Holding::rewrite, SIGHUP}));

}  // namespace
}  // namespace orvidan::num

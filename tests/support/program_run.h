// Test support: running a built program in a scratch folder and handling the
// files it reads and writes.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvidan::testing {

struct ProgramResult {
  std::string out;  // everything written to standard output
  std::string err;  // everything written to standard error
  int status = -1;  // exit status, or -1 when killed by a signal
};

// Runs `program` with `args` in the folder `workdir`, and `limitBytes` (when
// not 0) as its address-space limit. Standard input is /dev/null, or a pipe
// that delivers `input` and then ends when `input` is given.
// When ORVIDAN_MEMCHECK names the program the run is under valgrind's
// memcheck, and any memory error or leak ends it with status 99.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workdir, long long limitBytes = 0,
                         const std::optional<std::string>& input = std::nullopt);

// A fresh folder under $TMPDIR, removed with everything in it on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// True when the environment variable ORVIDAN_MEMCHECK, a colon-separated list
// of program file names such as "orvidan:orvidan-num", names the file name of
// `program`. runProgram then wraps it in memcheck, which cannot run under a
// small address-space limit.
bool runsUnderMemcheck(const std::string& program);

using Point = std::pair<double, double>;

// Point files as a whole: records in little-endian order, any trailing bytes.
std::string encodePoints(const std::vector<Point>& points);
std::vector<Point> decodePoints(const std::string& bytes);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// The names of the entries of `folder`, without the folder.
std::set<std::string> namesIn(const std::string& folder);

// What `folder` holds, its folders' contents included, by names relative to
// it: each regular file's bytes, each link's target as "-> TARGET", "fifo"
// for a named pipe (never read) and "folder" for a folder.
std::map<std::string, std::string> folderState(const std::string& folder);

}  // namespace orvidan::testing

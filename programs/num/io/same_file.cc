/*
 * Decides whether two names lead to one file, by device and inode where the files exist and by a
 * resolved name where they do not. check() compares outputs with inputs first, then outputs with
 * one another, and stops at the first clash after reporting it. Only regular files enter the inode
 * comparison: for /dev/null given twice, futureName() returns an empty name, which sameResult()
 * takes as no match.
 */
#include "same_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "heap_array.h"
#include "link_target.h"
#include "messages.h"

namespace orvidan::num {
namespace {

bool isStandard(const std::string& path) { return path == "-"; }

// The status of the regular file `path` names ("-": the descriptor
// `standard`), or false for anything else.
bool regularFile(const std::string& path, int standard, struct stat& status) {
  // For "-" the status comes from the descriptor, so a shell redirection to a named file is
  // recognised as that file.
  const int result = isStandard(path) ? ::fstat(standard, &status) : ::stat(path.c_str(), &status);
  return result == 0 && S_ISREG(status.st_mode);
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name a result that does not exist yet will have: its links followed,
// and its folder as the system resolves it. Empty for a name that exists
// (or "-"), which is compared by its file.
std::string futureName(const std::string& path) {
  struct stat status {};
  // lstat() rather than stat(), so that a symbolic link goes on to be resolved even when its
  // target does not exist yet.
  if (isStandard(path) || (::lstat(path.c_str(), &status) == 0 && !S_ISLNK(status.st_mode))) {
    return {};
  }
  HeapArray<char> resolved;
  int errorNumber = 0;
  // When the links cannot be followed, the name as given still lets two equal spellings match.
  if (!resolveLinks(path.c_str(), resolved, errorNumber)) return path;
  const std::string name = resolved.data();
  if (::stat(name.c_str(), &status) == 0) return {};
  const std::size_t slash = name.rfind('/');
  // "out.csv" gives ".", "/out.csv" gives "/", and "a/out.csv" gives "a". With /data as the
  // working folder, "out.csv" and "../data/out.csv" both end up as "/data/out.csv".
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : name.substr(0, slash);
  const std::unique_ptr<char, decltype(&::free)> real(::realpath(folder.c_str(), nullptr), &::free);
  if (!real) return name;
  return std::string(real.get()) + "/" +
         (slash == std::string::npos ? name : name.substr(slash + 1));
}

// True when the results `a` and `b` are one file.
bool sameResult(const std::string& a, const std::string& b) {
  if (isStandard(a) && isStandard(b)) return true;
  struct stat first {};
  struct stat second {};
  // When only one of the two exists, its future name is empty and the comparison below fails, as
  // it should.
  if (regularFile(a, STDOUT_FILENO, first) && regularFile(b, STDOUT_FILENO, second)) {
    return sameFile(first, second);
  }
  const std::string futureA = futureName(a);
  // Testing one side for emptiness is enough: an empty second name cannot equal a first that is
  // not empty.
  return !futureA.empty() && futureA == futureName(b);
}

}  // namespace

void CommandFiles::input(const char* path) {
  if (path != nullptr) inputs_.emplace_back(path);
}

void CommandFiles::output(const char* path) {
  if (path != nullptr) outputs_.emplace_back(path);
}

bool CommandFiles::check() const {
  for (const std::string& output : outputs_) {
    struct stat written {};
    // An output that does not exist yet, or is a device or pipe, cannot share a regular file with
    // an input.
    if (!regularFile(output, STDOUT_FILENO, written)) continue;
    for (const std::string& input : inputs_) {
      struct stat read {};
      if (!regularFile(input, STDIN_FILENO, read) || !sameFile(read, written)) continue;
      reportError("vystup '%s' je tentyz soubor jako vstup '%s'",
                  shownName(output.c_str(), "standardni vystup"),
                  shownName(input.c_str(), "standardni vstup"));
      return false;
    }
  }
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    for (std::size_t j = i + 1; j < outputs_.size(); ++j) {
      if (!sameResult(outputs_[i], outputs_[j])) continue;
      if (isStandard(outputs_[i]) && isStandard(outputs_[j])) {
        reportError("na standardni vystup muze jit jen jeden z vysledku");
      } else {
        reportError("vystupy '%s' a '%s' jsou tentyz soubor",
                    shownName(outputs_[i].c_str(), "standardni vystup"),
                    shownName(outputs_[j].c_str(), "standardni vystup"));
      }
      return false;
    }
  }
  return true;
}

}  // namespace orvidan::num

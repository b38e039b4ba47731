// Reading a small file that holds a setting rather than data (a coordinate
// system's sidecar, the file of --crs @FILE): a regular file only, opened
// without blocking, since a pipe or a device without a writer would hold the
// read for ever, and checked with fstat on the very descriptor that is read;
// at most a bounded number of bytes. A file the program finds by a name of
// its own making (a sidecar beside its point file) is read through a
// symbolic link only when the link leads to a file within the folder tree of
// the name: a link planted there cannot make the program copy a file from
// elsewhere. The caller owns the bytes.
#pragma once

#include <cstdint>
#include <string>

namespace orvidan::num {

enum class BoundedStatus {
  ok,
  missing,      // nothing of that name, or a link to nothing
  notRegular,   // a folder, pipe, device or socket
  linkOutside,  // a link that leads out of the name's folder tree
  tooLarge,     // more than the bytes allowed
  cannotOpen,
  cannotRead,
  noMemory,
};

// How a name is taken.
enum class LinkRule {
  followAny,        // a name the user gave: links are followed
  withinOwnFolder,  // a name the program made: see above
};

// Reads all of `path` ("-": standard input, which must then be a regular
// file too) into `bytes` when it is a regular file of at most `most` bytes.
// `size` is the file's size for tooLarge; `errorNumber` the errno of the
// failing call for cannotOpen and cannotRead.
BoundedStatus readBoundedFile(const char* path, LinkRule rule, std::int64_t most,
                              std::string& bytes, std::int64_t& size, int& errorNumber);

}  // namespace orvidan::num

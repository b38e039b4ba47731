// The check that a command writes neither over one of its own inputs nor one
// of its results over another, made before anything is read: a result whose
// name leads, links followed, to the same regular file as an input's would
// be replaced while, or before, it is read, and of two results that are one
// file only the last would be left. The CommandFiles owns copies of the
// names.
#pragma once

#include <string>
#include <vector>

namespace orvidan::num {

class CommandFiles {
 public:
  // An input of the command; "-" stands for standard input, null is skipped.
  void input(const char* path);
  void input(const std::string& path) { input(path.c_str()); }

  // A result of the command, or a file it writes beside one (a sidecar, a
  // shapefile's .dbf); "-" stands for standard output, null is skipped.
  void output(const char* path);
  void output(const std::string& path) { output(path.c_str()); }

  // False after reporting when a result is the same regular file (device
  // and inode) as an input, or two results are one file: the same regular
  // file, both standard output, or, where neither exists yet, the same name
  // in the same folder once links are followed. Results that are devices,
  // pipes or sockets pass.
  bool check() const;

 private:
  std::vector<std::string> inputs_;
  std::vector<std::string> outputs_;
};

}  // namespace orvidan::num

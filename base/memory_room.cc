#include "memory_room.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "interrupted_calls.h"

namespace orvidan {
namespace {

// Files of the kernel are small; a longer one (mountinfo of a machine with
// thousands of mounts) is read this far.
constexpr std::size_t kLargestFile = std::size_t{4} << 20;

// v1 reports "no limit" as the largest multiple of the page size below 2^63.
constexpr std::int64_t kV1Unlimited = std::int64_t{1} << 62;

// The whole file, or false when it cannot be opened or read.
bool readFile(const std::string& path, std::string& text) {
  const int fd = retryInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return false;
  text.clear();
  char block[4096];
  bool read = true;
  while (text.size() < kLargestFile) {
    const ssize_t got = retryInterrupted([&] { return ::read(fd, block, sizeof block); });
    if (got <= 0) {
      read = got == 0;
      break;
    }
    text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return read;
}

// The lines of a text, without their ends.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t begin = line.find_first_not_of(" \t", at);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(line.find_first_of(" \t", begin), line.size());
    words.push_back(line.substr(begin, end - begin));
    at = end;
  }
  return words;
}

// A whole decimal number, or false.
bool parseCount(std::string_view word, std::int64_t& value) {
  if (word.empty() || word.size() > 19) return false;
  std::int64_t parsed = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return false;
    parsed = parsed * 10 + (c - '0');
  }
  value = parsed;
  return true;
}

// The number after `key` on its line ("MemAvailable:   1234 kB", "VmData:
// 12 kB", "inactive_file 4096"), times `unit`; false when there is none.
bool keyedNumber(std::string_view text, std::string_view key, std::int64_t unit,
                 std::int64_t& value) {
  for (const std::string_view line : linesOf(text)) {
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.size() >= 2 && words[0] == key && parseCount(words[1], value)) {
      value = value > kNoMemoryLimit / unit ? kNoMemoryLimit : value * unit;
      return true;
    }
  }
  return false;
}

// The soft limit of /proc/self/limits on the line that starts with `name`:
// kNoMemoryLimit for "unlimited" or a line that is not there.
std::int64_t softLimit(std::string_view limits, std::string_view name) {
  for (const std::string_view line : linesOf(limits)) {
    if (line.substr(0, name.size()) != name) continue;
    const std::vector<std::string_view> words = wordsOf(line.substr(name.size()));
    std::int64_t value = 0;
    if (!words.empty() && parseCount(words[0], value)) return value;
    return kNoMemoryLimit;
  }
  return kNoMemoryLimit;
}

// The room under a limit that `used` of `limit` is taken from.
std::int64_t roomUnder(std::int64_t limit, std::int64_t used) {
  if (limit == kNoMemoryLimit) return kNoMemoryLimit;
  return std::max<std::int64_t>(0, limit - std::max<std::int64_t>(0, used));
}

// The number a file holds alone (memory.max, memory.current, ...).
bool fileNumber(const std::string& path, std::int64_t& value) {
  std::string text;
  if (!readFile(path, text)) return false;
  const std::vector<std::string_view> words =
      wordsOf(std::string_view(text).substr(0, text.find('\n')));
  return words.size() == 1 && parseCount(words[0], value);
}

// A path of mountinfo with its octal escapes (\040 for a space) undone.
std::string unescaped(std::string_view field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      path += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      path += field[i];
    }
  }
  return path;
}

// Whether a comma-separated list ("rw,memory", "cpu,memory") names the
// memory controller.
bool listsMemory(std::string_view list) {
  for (;;) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == "memory") return true;
    if (comma == std::string_view::npos) return false;
    list.remove_prefix(comma + 1);
  }
}

struct Hierarchy {
  bool v2 = false;
  std::string mountPoint;  // where its root is mounted
  std::string root;        // the cgroup its mount shows as that root
};

// The memory hierarchies mounted: every cgroup2 mount, and every cgroup (v1)
// mount with the memory controller.
std::vector<Hierarchy> memoryHierarchies(std::string_view mountinfo) {
  std::vector<Hierarchy> found;
  for (const std::string_view line : linesOf(mountinfo)) {
    const std::vector<std::string_view> words = wordsOf(line);
    const auto dash = std::find(words.begin(), words.end(), "-");
    if (words.size() < 5 || dash == words.end() || words.end() - dash < 4) continue;
    const std::string_view type = dash[1];
    const std::string_view options = dash[3];
    const bool memory = type == "cgroup2" || (type == "cgroup" && listsMemory(options));
    if (memory)
      found.push_back(Hierarchy{type == "cgroup2", unescaped(words[4]), unescaped(words[3])});
  }
  return found;
}

// The room of one cgroup folder; kNoMemoryLimit when it has no limit.
std::int64_t cgroupRoom(const std::string& folder, bool v2) {
  std::int64_t limit = 0;
  // v2 writes "max" for no limit, which is no number.
  if (!fileNumber(folder + (v2 ? "/memory.max" : "/memory.limit_in_bytes"), limit) ||
      (!v2 && limit >= kV1Unlimited)) {
    return kNoMemoryLimit;
  }
  std::int64_t usage = 0;
  // A limit whose usage is unknown is taken as reached.
  if (!fileNumber(folder + (v2 ? "/memory.current" : "/memory.usage_in_bytes"), usage)) return 0;
  std::string text;
  std::int64_t inactive = 0;
  if (readFile(folder + "/memory.stat", text)) {
    keyedNumber(text, v2 ? "inactive_file" : "total_inactive_file", 1, inactive);
  }
  return roomUnder(limit, usage - inactive);
}

// The least room of the memory cgroups of the process, from its own up to
// the root of each hierarchy it is in.
std::int64_t cgroupsRoom(const std::string& root) {
  std::string cgroups;
  std::string mountinfo;
  if (!readFile(root + "/proc/self/cgroup", cgroups) ||
      !readFile(root + "/proc/self/mountinfo", mountinfo)) {
    return kNoMemoryLimit;
  }
  std::int64_t least = kNoMemoryLimit;
  for (const Hierarchy& hierarchy : memoryHierarchies(mountinfo)) {
    for (const std::string_view line : linesOf(cgroups)) {
      // "ID:CONTROLLERS:PATH": v2 has ID 0 and no controllers.
      const std::size_t first = line.find(':');
      const std::size_t second = line.find(':', first + 1);
      if (first == std::string_view::npos || second == std::string_view::npos) continue;
      const std::string_view controllers = line.substr(first + 1, second - first - 1);
      const bool ours = hierarchy.v2 ? controllers.empty() && line.substr(0, first) == "0"
                                     : listsMemory(controllers);
      if (!ours) continue;
      std::string path(line.substr(second + 1));
      // The path is the cgroup's within the namespace; the mount shows the
      // cgroup `root` at its mount point.
      const std::string& shown = hierarchy.root;
      if (shown != "/") {
        if (path.compare(0, shown.size(), shown) != 0 ||
            (path.size() > shown.size() && path[shown.size()] != '/')) {
          continue;
        }
        path.erase(0, shown.size());
      }
      std::string folder = root + hierarchy.mountPoint;
      const std::string top = folder;
      if (!path.empty() && path != "/") folder += path;
      for (;;) {
        least = std::min(least, cgroupRoom(folder, hierarchy.v2));
        if (folder.size() <= top.size()) break;
        folder.erase(folder.rfind('/'));
      }
    }
  }
  return least;
}

}  // namespace

std::int64_t MemoryRoom::least() const { return std::min({touchable, addressSpace, privateData}); }

MemoryRoom memoryRoom(const std::string& root) {
  MemoryRoom room;
  try {
    std::string text;
    std::int64_t value = 0;
    if (readFile(root + "/proc/meminfo", text) && keyedNumber(text, "MemAvailable:", 1024, value)) {
      room.touchable = value;
    }
    room.touchable = std::min(room.touchable, cgroupsRoom(root));
    std::string limits;
    std::string status;
    if (readFile(root + "/proc/self/limits", limits) &&
        readFile(root + "/proc/self/status", status)) {
      std::int64_t used = 0;
      if (keyedNumber(status, "VmSize:", 1024, used)) {
        room.addressSpace = roomUnder(softLimit(limits, "Max address space"), used);
      }
      if (keyedNumber(status, "VmData:", 1024, used)) {
        room.privateData = roomUnder(softLimit(limits, "Max data size"), used);
      }
    }
  } catch (const std::bad_alloc&) {
    // Not even the few kilobytes of the files could be had.
    room.touchable = 0;
  }
  return room;
}

}  // namespace orvidan

#include "link_target.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orvidan::num {
namespace {

// As many links as the system itself follows in one name.
constexpr int kMostLinks = 40;

}  // namespace

bool resolveLinks(const char* path, HeapArray<char>& resolved, int& errorNumber) {
  HeapArray<char> link;
  if (!resolved.allocate(PATH_MAX) || !link.allocate(PATH_MAX)) {
    errorNumber = ENOMEM;
    return false;
  }
  const std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) {
    errorNumber = ENAMETOOLONG;
    return false;
  }
  std::memcpy(resolved.data(), path, length + 1);
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    const ssize_t got = ::readlink(resolved.data(), link.data(), PATH_MAX);
    // Not a link, or nothing there: this is the name. Any other failure is
    // reported by the calls that then use the name.
    if (got < 0) return true;
    if (got >= PATH_MAX) {
      errorNumber = ENAMETOOLONG;
      return false;
    }
    const auto linkLength = static_cast<std::size_t>(got);
    std::size_t folder = 0;
    if (link[0] != '/') {
      const char* slash = std::strrchr(resolved.data(), '/');
      folder = slash == nullptr ? 0 : static_cast<std::size_t>(slash - resolved.data()) + 1;
    }
    if (folder + linkLength >= PATH_MAX) {
      errorNumber = ENAMETOOLONG;
      return false;
    }
    std::memcpy(resolved.data() + folder, link.data(), linkLength);
    resolved[static_cast<std::int64_t>(folder + linkLength)] = '\0';
  }
  errorNumber = ELOOP;
  return false;
}

}  // namespace orvidan::num

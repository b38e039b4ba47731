#include "file_mode.h"

#include <unistd.h>

namespace orvidan::num {

void keepOwnerAndMode(int fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
    (void)::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
  }
  ::fchmod(fd, replaced.st_mode & 0777);
}

mode_t newFileMode() {
  // The mask has to be set to be read.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace orvidan::num

/*
 * Fills closed standard descriptors in ascending order, because open takes the lowest free number,
 * and ignores two signals.
 */
#include "process_guards.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>

namespace orvidan {

void guardProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
  }
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace orvidan

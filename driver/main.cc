// orvidan: thins a planar point field into the centroids of a tracing sweep.
#include <fcntl.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>

#include "driver.h"

namespace {

// A standard descriptor that the caller closed is opened on /dev/null, so
// that no file of the run takes its number: the output file would otherwise
// become standard output when that is closed, and receive the console lines.
void occupyClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
  }
}

// A file-size limit or a reader that went away must not kill the run: with
// the signals ignored the write fails (EFBIG, EPIPE) and the run reports it
// as any failed write, or, for the console, goes on and ends with status 0.
void ignoreWriteSignals() {
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  occupyClosedStandardDescriptors();
  ignoreWriteSignals();
  // Every line reaches a log file or pipe as it is printed, not at exit.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  return orvidan::runDriver(argc, argv);
}

// orvidan: thins a planar point field into the centroids of a tracing sweep.
#include <cstdio>

#include "driver.h"
#include "process_guards.h"

int main(int argc, char** argv) {
  orvidan::guardProcess();
  // Every line reaches a log file or pipe as it is printed, not at exit.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  return orvidan::runDriver(argc, argv);
}

// orvidan: thins a planar point field into the centroids of a tracing sweep.
#include "driver.h"

int main(int argc, char** argv) { return orvidan::runDriver(argc, argv); }

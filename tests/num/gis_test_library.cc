// The GIS tests load the plugin of the build tree, which lies beside the
// programs rather than beside the test: its path is chosen before any test
// runs, as a user would choose it with ORVIDAN_NUM_GIS_LIBRARY.
#include <cstdlib>

namespace {

const bool kLibraryChosen = ::setenv("ORVIDAN_NUM_GIS_LIBRARY", ORVIDAN_NUM_GIS_LIBRARY_PATH, 1) == 0;

}  // namespace

// The GIS formats in a build with GDAL: readGis() and writeGis() load the GIS
// library (gis_library.h) on first use and call it. The library is looked for
// where $ORVIDAN_NUM_GIS_LIBRARY says, else beside the program (the build
// tree), else in the installed library folder relative to the program's
// folder (ORVIDAN_GIS_LIBRARY_FOLDER). Once loaded it stays for the process.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "formats.h"
#include "gis_library.h"
#include "messages.h"

namespace orvidan::num {
namespace {

struct GisLibrary {
  ReadGisEntry read = nullptr;
  WriteGisEntry write = nullptr;
  WriteGisChainsEntry writeChains = nullptr;
};

// The folder of the running program, with a final '/', or "" when unknown.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

// Loads the library, or reports why it cannot for the file `path` and
// returns null. A failure is not kept: the next call tries again.
const GisLibrary* gisLibrary(const char* path) {
  static GisLibrary library;
  if (library.read != nullptr) return &library;
  std::string candidates[2];
  const char* chosen = std::getenv(kGisLibraryVariable);
  if (chosen != nullptr && *chosen != '\0') {
    candidates[0] = chosen;
  } else {
    const std::string folder = programFolder();
    candidates[0] = folder + kGisLibraryName;
    candidates[1] = folder + ORVIDAN_GIS_LIBRARY_FOLDER + "/" + kGisLibraryName;
  }
  // The reason of the last candidate's failure is the one reported.
  std::string why;
  for (const std::string& candidate : candidates) {
    if (candidate.empty()) continue;
    void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* error = ::dlerror();
      why = error != nullptr ? error : candidate;
      continue;
    }
    auto read = reinterpret_cast<ReadGisEntry>(::dlsym(handle, kReadGisEntry));
    auto write = reinterpret_cast<WriteGisEntry>(::dlsym(handle, kWriteGisEntry));
    auto writeChains =
        reinterpret_cast<WriteGisChainsEntry>(::dlsym(handle, kWriteGisChainsEntry));
    if (read == nullptr || write == nullptr || writeChains == nullptr) {
      why = candidate + ": chybi vstupni body knihovny";
      ::dlclose(handle);
      continue;
    }
    library.read = read;
    library.write = write;
    library.writeChains = writeChains;
    return &library;
  }
  reportError("soubor '%s': knihovnu formatu GIS nelze nacist: %s", path, why.c_str());
  return nullptr;
}

}  // namespace

bool haveGis() { return true; }

bool readGis(const char* path, const char* layer, PointConsumer& consumer) {
  const GisLibrary* library = gisLibrary(path);
  return library != nullptr && library->read(path, layer, &consumer);
}

bool writeGis(const char* path, const PointTable& table) {
  const GisLibrary* library = gisLibrary(path);
  return library != nullptr && library->write(path, &table);
}

bool writeGisWithChains(const char* path, const PointTable& table,
                        std::span<const std::int64_t> restarts) {
  const GisLibrary* library = gisLibrary(path);
  return library != nullptr &&
         library->writeChains(path, &table, restarts.data(),
                              static_cast<std::int64_t>(restarts.size()));
}

}  // namespace orvidan::num

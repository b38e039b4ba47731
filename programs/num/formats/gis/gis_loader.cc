// The GIS formats in a build with GDAL: readGis(), the writers and, for an
// EPSG code, expandCrs() load the GIS library (gis_library.h) on first use
// and call it; the writers put what it writes in place through an
// OutputFolder. The library is looked for
// where $ORVIDAN_NUM_GIS_LIBRARY says, else where the host set it
// (setGisLibraryPath), else beside the program (the build tree), else in the
// installed library folder relative to the program's folder
// (ORVIDAN_GIS_LIBRARY_FOLDER). Once loaded it stays for the process.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "count_words.h"
#include "crs_text.h"
#include "file_steps.h"
#include "gis_format.h"
#include "gis_library.h"
#include "messages.h"

namespace orvidan::num {
namespace {

std::string& hostChoice() {
  static std::string path;
  return path;
}

struct GisLibrary {
  ReadGisEntry read = nullptr;
  WriteGisEntry write = nullptr;
  WriteGisChainsEntry writeChains = nullptr;
  ExpandCrsEntry expand = nullptr;
};

// The folder of the running program, with a final '/', or "" when unknown.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/') + 1);
}

// Loads the library, or returns null with the reason in `why`. A failure is
// not kept: the next call tries again.
const GisLibrary* gisLibrary(std::string& why) {
  static GisLibrary library;
  if (library.read != nullptr) return &library;
  std::string candidates[2];
  const char* chosen = std::getenv(kGisLibraryVariable);
  if (chosen != nullptr && *chosen != '\0') {
    candidates[0] = chosen;
  } else if (!hostChoice().empty()) {
    candidates[0] = hostChoice();
  } else {
    const std::string folder = programFolder();
    candidates[0] = folder + kGisLibraryName;
    candidates[1] = folder + ORVIDAN_GIS_LIBRARY_FOLDER + "/" + kGisLibraryName;
  }
  // The reason of the last candidate's failure is the one reported.
  why.clear();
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
    auto expand = reinterpret_cast<ExpandCrsEntry>(::dlsym(handle, kExpandCrsEntry));
    auto route = reinterpret_cast<RouteMessagesEntry>(::dlsym(handle, kRouteMessagesEntry));
    if (read == nullptr || write == nullptr || writeChains == nullptr || expand == nullptr ||
        route == nullptr) {
      why = candidate + ": chybi vstupni body knihovny";
      ::dlclose(handle);
      continue;
    }
    route(&deliverMessageLine);
    library.read = read;
    library.write = write;
    library.writeChains = writeChains;
    library.expand = expand;
    return &library;
  }
  return nullptr;
}

// The library, or null after reporting why it cannot be had for the file `path`.
const GisLibrary* gisLibraryFor(const char* path) {
  std::string why;
  const GisLibrary* library = gisLibrary(why);
  if (library == nullptr) {
    reportError("soubor '%s': knihovnu formatu GIS nelze nacist: %s", path, why.c_str());
  }
  return library;
}

// False after reporting when a point of `table` has an X or Y that is NaN
// or infinite, or an infinite height: GeoJSON would write no geometry for
// it and FlatGeobuf one that no reader takes for a point. A NaN height is
// a point without one.
bool finitePoints(const char* path, const PointTable& table) {
  const std::vector<double>* heights = nullptr;
  for (std::size_t a = 0; a < table.info.attributes.size(); ++a) {
    if (table.info.attributes[a] == "z") heights = &table.values[a];
  }
  long long refused = 0;
  std::size_t first = 0;
  for (std::size_t i = table.xs.size(); i-- > 0;) {
    if (std::isfinite(table.xs[i]) && std::isfinite(table.ys[i]) &&
        (heights == nullptr || !std::isinf((*heights)[i]))) {
      continue;
    }
    ++refused;
    first = i;
  }
  if (refused == 0) return true;
  reportError("soubor '%s': %lld %s %s X nebo Y NaN ci nekonecne nebo Z nekonecne, jake format "
              "GIS neuchova (prvni je bod c. %zu); nic se nezapisuje",
              path, refused, countForm(refused, kPointWords),
              countForm(refused, {"ma", "maji", "ma"}), first + 1);
  return false;
}

// Writes the whole result `path` through an OutputFolder.
bool writeWhole(const char* path, const PointTable& table,
                const std::span<const std::int64_t>* restarts) {
  OutputFolder folder;
  if (!openOutputFolder(path, folder) ||
      !writeGisStaged(path, folder.stagedTarget().c_str(), table, restarts)) {
    return false;
  }
  std::vector<std::string> stale;
  gisCompanions(folder.target().c_str(), stale);
  return placeOutputFolder(path, stale, folder);
}

}  // namespace

bool haveGis() { return true; }

void setGisLibraryPath(const char* path) { hostChoice() = path; }

bool readGis(const char* path, const char* layer, PointConsumer& consumer) {
  const GisLibrary* library = gisLibraryFor(path);
  return library != nullptr && library->read(path, layer, &consumer);
}

bool writeGisStaged(const char* path, const char* staged, const PointTable& table,
                    const std::span<const std::int64_t>* restarts) {
  if (!finitePoints(path, table)) return false;
  const GisLibrary* library = gisLibraryFor(path);
  if (library == nullptr) return false;
  if (restarts == nullptr) return library->write(path, staged, &table);
  return library->writeChains(path, staged, &table, restarts->data(),
                              static_cast<std::int64_t>(restarts->size()));
}

bool writeGis(const char* path, const PointTable& table) {
  return writeWhole(path, table, nullptr);
}

bool writeGisWithChains(const char* path, const PointTable& table,
                        std::span<const std::int64_t> restarts) {
  return writeWhole(path, table, &restarts);
}

CrsExpansion expandCrs(const std::string& text, std::string& wkt) {
  wkt = text;
  if (epsgCodeOf(text) == 0) return CrsExpansion::kept;
  std::string why;
  const GisLibrary* library = gisLibrary(why);
  if (library == nullptr) {
    reportError("souradnicovy system '%s' nelze rozvest na WKT: knihovnu formatu GIS nelze "
                "nacist: %s", text.c_str(), why.c_str());
    return CrsExpansion::failed;
  }
  return static_cast<CrsExpansion>(library->expand(&text, &wkt));
}

}  // namespace orvidan::num

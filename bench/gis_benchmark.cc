// The GIS formats of orvidan-num through GDAL: writing and reading a layer of
// points with heights and a projected coordinate system, per format, in a
// scratch folder under $TMPDIR. Reading counts the points into a consumer
// that keeps nothing, so the figure is the format's alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "gis_format.h"
#include "point_stream.h"

namespace {

// EPSG:32633 as WKT, with the code that GeoJSON keeps.
constexpr char kUtm33[] =
    "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
    "84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER["
    "\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\","
    "500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1],AXIS[\"Easting\",EAST],AXIS["
    "\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"32633\"]]";

// Counts the points delivered and always asks for more, so a finished read can be checked against
// the number written.
class Counter final : public orvidan::num::PointConsumer {
 public:
  bool begin(const orvidan::num::SourceInfo&) override { return true; }
  bool point(double, double, std::span<const double>, std::span<const std::string_view>) override {
    ++count;
    return true;
  }
  std::int64_t count = 0;
};

// Builds the layer in memory from a fixed seed: points in a 10 km square with heights from 0 to
// 300, in the coordinates of kUtm33.
orvidan::num::PointTable sampleTable(std::int64_t count) {
  orvidan::num::PointTable table;
  orvidan::num::SourceInfo info;
  info.attributes = {"z"};
  info.crsWkt = kUtm33;
  info.count = count;
  table.begin(info);
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (std::int64_t i = 0; i < count; ++i) {
    // One value per point, matching the single attribute name given to begin().
    const double z = 300.0 * unit(random);
    table.point(400000.0 + 10000.0 * unit(random), 5000000.0 + 10000.0 * unit(random),
                std::span<const double>(&z, 1));
  }
  return table;
}

// A scratch folder, removed with its files at the end of the benchmark.
class ScratchFolder {
 public:
  ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp needs the six trailing X's and replaces them in place, hence the writable data().
    path_ = std::string(base != nullptr ? base : "/tmp") + "/orvidan-gis-bench-XXXXXX";
    // An empty path marks a folder that was not created, and the destructor then removes nothing.
    if (::mkdtemp(path_.data()) == nullptr) path_.clear();
  }
  // A copy would remove the same folder a second time, perhaps while the other is still in use.
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    // With an error code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeLayer(benchmark::State& state, const char* name) {
  // Built before the timed loop, so only writeGis is measured. From the second iteration on, the
  // path already holds the previous layer.
  const orvidan::num::PointTable table = sampleTable(state.range(0));
  ScratchFolder folder;
  const std::string path = folder.file(name);
  for (auto _ : state) {
    if (!orvidan::num::writeGis(path.c_str(), table)) state.SkipWithError("writeGis failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // Takes the size of the named file alone; the .shx and .dbf that accompany a Shapefile are not
  // in the figure.
  state.counters["bytes_a_point"] =
      static_cast<double>(std::filesystem::file_size(path)) / static_cast<double>(state.range(0));
}

void readLayer(benchmark::State& state, const char* name) {
  ScratchFolder folder;
  const std::string path = folder.file(name);
  // Written once, outside the timing; the temporary table is gone before the loop starts.
  if (!orvidan::num::writeGis(path.c_str(), sampleTable(state.range(0)))) {
    state.SkipWithError("writeGis failed");
    return;
  }
  for (auto _ : state) {
    // Fresh for each iteration, because begin() does not reset the count.
    Counter counter;
    if (!orvidan::num::readGis(path.c_str(), nullptr, counter) || counter.count != state.range(0)) {
      state.SkipWithError("readGis failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The initialiser runs before main, so the benchmarks are registered by the time the library looks
// for them. The names are string literals and outlive the loop, so the stored pointers stay valid.
const int registered = [] {
  for (const char* name : {"field.gpkg", "field.shp", "field.geojson", "field.fgb"}) {
    // extension() keeps the dot, which substr(1) drops: "field.gpkg" gives "gpkg" and the
    // benchmark "write/gpkg".
    const std::string format = std::filesystem::path(name).extension().string().substr(1);
    benchmark::RegisterBenchmark(("write/" + format).c_str(), writeLayer, name)
        ->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("read/" + format).c_str(), readLayer, name)
        ->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();

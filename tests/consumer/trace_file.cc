// trace_file IN OUT RD CYD: traces the point file IN with the ORVIDAN library
// and writes the centroids to the point file OUT (little-endian X, Y doubles,
// as the orvidan program does). Exits 1 with a message on failure.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <utility>
#include <vector>

#include "orvidan/trace.h"

static_assert(std::endian::native == std::endian::little, "point files are little-endian");

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: trace_file IN OUT RD CYD\n";
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  orvidan::PointField field;
  const auto count = static_cast<std::int64_t>(bytes.size() / 16);
  if (!in.is_open() || field.allocate(count) != orvidan::Status::ok) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  for (std::int64_t i = 0; i < count; ++i) {
    std::memcpy(&field.xs()[i], bytes.data() + 16 * i, 8);
    std::memcpy(&field.ys()[i], bytes.data() + 16 * i + 8, 8);
  }

  orvidan::TraceOptions options;
  options.rd = std::atof(argv[3]);
  options.cyd = std::atof(argv[4]);
  orvidan::CentroidList centroids;
  const orvidan::TraceSummary summary = orvidan::trace(std::move(field), options, centroids);
  if (summary.status != orvidan::Status::ok) {
    std::cerr << orvidan::describe(summary.status) << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  for (std::size_t i = 0; i < centroids.xs.size(); ++i) {
    out.write(reinterpret_cast<const char*>(&centroids.xs[i]), 8);
    out.write(reinterpret_cast<const char*>(&centroids.ys[i]), 8);
  }
  std::cout << summary.records << " records, " << summary.untraced << " untraced, "
            << summary.islets << " islets\n";
  return out ? 0 : 1;
}

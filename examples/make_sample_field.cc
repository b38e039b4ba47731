// make_sample_field: writes the sample point field of the examples folder, a
// survey of 4000 points over a 100 m by 60 m site: twenty measured profiles
// across it, with jitter, and a few dense clusters around objects. The field is
// the same on every machine: it uses only integer random numbers and exact
// conversions, never the library's floating-point distributions.
//
// Usage: make_sample_field OUTPUT.num
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "point_record.h"

namespace {

// A double in [0, 1) from the top 53 bits of a 64-bit draw.
double unit(std::mt19937_64& random) {
  return static_cast<double>(random() >> 11) * 0x1.0p-53;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_field OUTPUT.num\n");
    return 1;
  }
  std::mt19937_64 random(20050804);
  std::vector<unsigned char> bytes;
  auto add = [&bytes](double x, double y) {
    unsigned char record[orvidan::kRecordBytes];
    orvidan::encodeRecord(x, y, record);
    bytes.insert(bytes.end(), record, record + orvidan::kRecordBytes);
  };
  for (int profile = 0; profile < 20; ++profile) {
    const double x0 = 2.5 + 5.0 * profile;
    for (int i = 0; i < 170; ++i) {
      add(x0 + 0.4 * (unit(random) - 0.5), 60.0 * i / 170.0 + 0.2 * unit(random));
    }
  }
  const double centres[][2] = {{18.0, 12.0}, {47.0, 40.0}, {80.0, 22.0}, {63.0, 51.0}};
  for (const auto& centre : centres) {
    for (int i = 0; i < 150; ++i) {
      add(centre[0] + 3.0 * (unit(random) - 0.5), centre[1] + 3.0 * (unit(random) - 0.5));
    }
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "make_sample_field: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

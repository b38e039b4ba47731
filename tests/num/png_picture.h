// Test helpers for pictures rendered to PNG: decoding one to RGB and
// telling the colours the plots draw apart.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace orvidan::num::testing {

// An RGB picture decoded from a PNG file.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<unsigned char> rgb;

  const unsigned char* at(double column, double row) const {
    const auto x = static_cast<std::uint32_t>(column);
    const auto y = static_cast<std::uint32_t>(row);
    return rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
  }
};

inline Picture decodePng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return picture;
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // Against a white background, so that transparent pixels read as white.
  png_color white{255, 255, 255};
  if (png_image_finish_read(&image, &white, picture.rgb.data(), 0, nullptr) == 0) return picture;
  picture.width = image.width;
  picture.height = image.height;
  return picture;
}

inline bool isRed(const unsigned char* p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }
inline bool isGrey(const unsigned char* p) {
  return p[0] > 60 && p[0] < 200 && std::abs(p[0] - p[1]) < 12 && std::abs(p[0] - p[2]) < 12;
}
// Red mixed with some white, as where a thin line covers part of a pixel.
inline bool isReddish(const unsigned char* p) { return p[0] > p[1] + 60 && p[0] > p[2] + 60; }
inline bool isWhite(const unsigned char* p) { return p[0] > 245 && p[1] > 245 && p[2] > 245; }

}  // namespace orvidan::num::testing

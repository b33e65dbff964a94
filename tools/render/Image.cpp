/*
 * Pixel arithmetic on 8-bit RGBA pictures, in place except for the resize, which returns a new
 * one. Blending and resizing want premultiplied colour while PNG files hold straight colour, so
 * pictures are converted on the way in and back on the way out.
 */
#include "tools/render/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zrender {

void Premultiply(Image* image) {
  auto& px = image->rgba;
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    const unsigned a = px[i + 3];
    // Adding 127 before dividing rounds to nearest: colour 200 at alpha 128 becomes 25727 / 255 =
    // 100.
    for (int c = 0; c < 3; ++c) px[i + c] = static_cast<uint8_t>((px[i + c] * a + 127) / 255);
  }
}

void Unpremultiply(Image* image) {
  auto& px = image->rgba;
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    const unsigned a = px[i + 3];
    if (a == 0) {
      px[i] = px[i + 1] = px[i + 2] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      // Colour 100 at alpha 128 gives 25564 / 128 = 199, where the straight value was 200: a round
      // trip can lose a little.
      const unsigned v = (px[i + c] * 255u + a / 2) / a;
      px[i + c] = static_cast<uint8_t>(std::min(v, 255u));
    }
  }
}

void FlipRows(Image* image) {
  const size_t stride = static_cast<size_t>(image->width) * 4;
  std::vector<uint8_t> tmp(stride);
  // With an odd height the middle row stays where it is.
  for (int top = 0, bottom = image->height - 1; top < bottom; ++top, --bottom) {
    uint8_t* a = image->rgba.data() + stride * top;
    uint8_t* b = image->rgba.data() + stride * bottom;
    std::memcpy(tmp.data(), a, stride);
    std::memcpy(a, b, stride);
    std::memcpy(b, tmp.data(), stride);
  }
}

Image Resample(const Image& source, int width, int height) {
  if (source.width == width && source.height == height) return source;
  Image out(width, height);
  if (source.width <= 0 || source.height <= 0) return out;
  const float sx = static_cast<float>(source.width) / width;
  const float sy = static_cast<float>(source.height) / height;
  for (int y = 0; y < height; ++y) {
    // Maps pixel centres, not corners: halving a width of 4 puts output 0 at 0.5, an even mix of
    // source pixels 0 and 1. Enlarging would start below zero, hence the clamp.
    const float fy = std::max(0.0f, (y + 0.5f) * sy - 0.5f);
    const int y0 = std::min(static_cast<int>(fy), source.height - 1);
    const int y1 = std::min(y0 + 1, source.height - 1);
    const float wy = fy - y0;
    for (int x = 0; x < width; ++x) {
      const float fx = std::max(0.0f, (x + 0.5f) * sx - 0.5f);
      const int x0 = std::min(static_cast<int>(fx), source.width - 1);
      const int x1 = std::min(x0 + 1, source.width - 1);
      const float wx = fx - x0;
      const uint8_t* p00 = source.Pixel(x0, y0);
      const uint8_t* p10 = source.Pixel(x1, y0);
      const uint8_t* p01 = source.Pixel(x0, y1);
      const uint8_t* p11 = source.Pixel(x1, y1);
      uint8_t* d = out.Pixel(x, y);
      for (int c = 0; c < 4; ++c) {
        const float top = p00[c] + (p10[c] - p00[c]) * wx;
        const float bottom = p01[c] + (p11[c] - p01[c]) * wx;
        d[c] = static_cast<uint8_t>(std::lround(top + (bottom - top) * wy));
      }
    }
  }
  return out;
}

}  // namespace zrender

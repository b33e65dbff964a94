// CPU pictures as the renderer passes them around: RGBA8, rows top-down.
// Whether colour is premultiplied is a property of where an image is, not of
// the type: scenes and the GPU work premultiplied, PNG files are straight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zrender {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, first row is the top

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  uint8_t* Pixel(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
  const uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Straight to premultiplied, rounding to nearest.
void Premultiply(Image* image);
// Premultiplied to straight; alpha 0 gives black, colour above alpha is clamped.
void Unpremultiply(Image* image);
// Swaps top-down and bottom-up row order (GL reads and writes bottom-up).
void FlipRows(Image* image);
// Bilinear resize of a premultiplied picture (premultiplied, so edges do not fringe).
Image Resample(const Image& source, int width, int height);

}  // namespace zrender

// Drawing into a premultiplied Image in picture units with anti-aliased edges.
#pragma once

#include "tools/render/Image.h"
#include "tools/render/SceneMath.h"

namespace zrender {

// Where a pixel lies inside a drawn part, for texturing: along is the distance
// from the part's start along its axis, across the signed distance from the
// axis (positive on the left of the axis), radius the part's half-width there.
struct PartPoint {
  float along = 0, across = 0, radius = 1;
};

class Canvas {
 public:
  explicit Canvas(Image* image)
      : image_(image), unitPx_(static_cast<float>(image->height)), aspect_(static_cast<float>(image->width) / image->height) {}
  float aspect() const { return aspect_; }
  float pixelSize() const { return 1.0f / unitPx_; }
  Image& image() { return *image_; }

  // Centre of pixel (px, py) (top-down rows) in picture units.
  Vec2 PixelCentre(int px, int py) const {
    return {(px + 0.5f) / unitPx_, 1.0f - (py + 0.5f) / unitPx_};
  }

  // Premultiplied "over" of a straight colour with the given coverage.
  void BlendOver(int px, int py, Rgb colour, float coverage) {
    uint8_t* d = image_->Pixel(px, py);
    const float a = Clamp01(coverage);
    const float keep = 1 - a;
    const float rgb[3] = {colour.r, colour.g, colour.b};
    for (int c = 0; c < 3; ++c) d[c] = Quantise(Clamp01(rgb[c]) * a + d[c] / 255.0f * keep);
    d[3] = Quantise(a + d[3] / 255.0f * keep);
  }

  // A capsule from a (radius ra) to b (radius rb), coloured by shade(PartPoint).
  template <typename Shade>
  void Capsule(Vec2 a, Vec2 b, float ra, float rb, Shade shade) {
    const float rMax = std::max(ra, rb) + 2 * pixelSize();
    int x0, y0, x1, y1;
    Bounds(std::min(a.x, b.x) - rMax, std::min(a.y, b.y) - rMax, std::max(a.x, b.x) + rMax,
           std::max(a.y, b.y) + rMax, &x0, &y0, &x1, &y1);
    const Vec2 ab = b - a;
    const float len = Length(ab);
    const Vec2 dir = len > 1e-6f ? ab * (1 / len) : Vec2{0, 1};
    for (int py = y0; py <= y1; ++py)
      for (int px = x0; px <= x1; ++px) {
        const Vec2 p = PixelCentre(px, py) - a;
        const float along = std::min(len, std::max(0.0f, Dot(p, dir)));
        const float r = ra + (rb - ra) * (len > 1e-6f ? along / len : 0);
        const Vec2 off = p - dir * along;
        const float dist = Length(off) - r;
        const float cover = 0.5f - dist * unitPx_;
        if (cover <= 0) continue;
        PartPoint pp;
        pp.along = Dot(p, dir);
        pp.across = dir.x * p.y - dir.y * p.x;
        pp.radius = r;
        BlendOver(px, py, shade(pp), cover);
      }
  }

  // Pixel rectangle covering a box in picture units, clipped to the image.
  void Bounds(float minX, float minY, float maxX, float maxY, int* x0, int* y0, int* x1, int* y1) const;

 private:
  static uint8_t Quantise(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }
  Image* image_;
  float unitPx_;
  float aspect_;
};

}  // namespace zrender

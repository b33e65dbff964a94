// The sizes of the effect-memory targets, worked out from the viewport or the
// render size. Pure arithmetic, so the limits can be checked without a GPU.
#pragma once

#include <cstdint>

namespace zyk {

struct Size2 {
  int32_t width = 0, height = 0;
  bool operator==(const Size2& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size2& o) const { return !(*this == o); }
};

// The state and history targets never exceed this many pixels (1920 x 1080).
inline constexpr double kMemoryPixelCap = 2073600.0;
// Effect-memory targets are at least this many texels a side.
inline constexpr int32_t kMemoryMinSide = 8;

// Viewport x scale, at least 8 a side, shrunk evenly to the 1920 x 1080 area.
Size2 CappedMemorySize(int32_t viewportWidth, int32_t viewportHeight, float scale);

// The pre-pass target for a render size rw x rh, where renderHeightUnfloored is
// round(vh x s) before the render size's floor of 16.
Size2 PreSize(int32_t rw, int32_t rh, int32_t renderHeightUnfloored, float preScale, double pixelBudget,
              int32_t fixedWidth, int32_t fixedHeight);

}  // namespace zyk

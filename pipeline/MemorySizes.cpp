#include "pipeline/MemorySizes.h"

#include <algorithm>
#include <cmath>

#include "pipeline/RenderScale.h"

namespace zyk {

namespace {

// Both sides times 1 / sqrt(area / cap), truncated, at least 8: the same shape, within the cap.
Size2 ShrinkToArea(Size2 s, double cap) {
  const double area = static_cast<double>(s.width) * static_cast<double>(s.height);
  if (area <= cap) return s;
  const double k = 1.0 / std::sqrt(area / cap);
  s.width = std::max(kMemoryMinSide, static_cast<int32_t>(static_cast<double>(s.width) * k));
  s.height = std::max(kMemoryMinSide, static_cast<int32_t>(static_cast<double>(s.height) * k));
  return s;
}

}  // namespace

Size2 CappedMemorySize(int32_t viewportWidth, int32_t viewportHeight, float scale) {
  Size2 s;
  s.width = std::max(kMemoryMinSide, RoundHalfAway(static_cast<float>(viewportWidth) * scale));
  s.height = std::max(kMemoryMinSide, RoundHalfAway(static_cast<float>(viewportHeight) * scale));
  return ShrinkToArea(s, kMemoryPixelCap);
}

Size2 PreSize(int32_t rw, int32_t rh, int32_t renderHeightUnfloored, float preScale, double pixelBudget,
              int32_t fixedWidth, int32_t fixedHeight) {
  if (fixedWidth > 0) return Size2{fixedWidth, fixedHeight};
  // Never below 720 lines while the picture has more, never below full size for smaller pictures.
  float f = preScale;
  const float lines = static_cast<float>(rh) * f;
  if (renderHeightUnfloored > 720) {
    if (lines < 720.0f) f = 720.0f / static_cast<float>(rh);
  } else if (lines < static_cast<float>(rh)) {
    f = 1.0f;
  }
  Size2 s;
  s.width = std::max(kMemoryMinSide, RoundHalfAway(static_cast<float>(rw) * f));
  s.height = std::max(kMemoryMinSide, RoundHalfAway(static_cast<float>(rh) * f));
  return ShrinkToArea(s, std::max(4096.0, pixelBudget));
}

}  // namespace zyk

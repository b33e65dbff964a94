#include "pipeline/RenderScale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zyk {

int32_t RoundHalfAway(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // std::round rounds halves away from zero
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

float RenderScale(float option, int32_t vw, int32_t vh) {
  const int32_t index = std::isfinite(option) ? RoundHalfAway(option) : 0;
  switch (index) {
    case 1:
      return 1.0f;
    case 2:
      return 0.75f;
    case 3:
      return 0.5f;
    default:
      break;
  }
  // Auto: keep the drawn pixel count at that of 3840 x 2160 for larger outputs.
  const double p = static_cast<double>(vw) * static_cast<double>(vh);
  if (p > 1.0) {
    const double c = std::sqrt(8294400.0 / p);
    if (c < 0.92) return static_cast<float>(c);
  }
  return 1.0f;
}

void RenderSize(int32_t vw, int32_t vh, float s, int32_t* rw, int32_t* rh) {
  const float w = static_cast<float>(vw) * s;
  const float h = static_cast<float>(vh) * s;
  *rw = std::max<int32_t>(16, RoundHalfAway(w));
  *rh = std::max<int32_t>(16, RoundHalfAway(h));
}

int32_t FieldGridHeight(uint32_t vw, uint32_t vh) {
  const double w = std::max<double>(1.0, vw);
  const double h = std::max<double>(1.0, vh);
  return std::clamp<int32_t>(RoundHalfAway(double{kFieldGridWidth} * h / w), 16, kMaxFieldGridHeight);
}

}  // namespace zyk

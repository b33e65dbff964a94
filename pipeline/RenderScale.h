// Render scale: very large outputs are drawn smaller and stretched.
#pragma once

#include <cstdint>

namespace zyk {

// Rounds to nearest, halves away from zero; 0 for NaN, saturates at the int range.
int32_t RoundHalfAway(double v);

// s for a Render_Scale option value (0 Auto, 1 Full, 2 75%, 3 50%; anything
// else, including a missing parameter or NaN, is Auto) and a viewport.
float RenderScale(float renderScaleOption, int32_t vw, int32_t vh);

// rw = max(16, round(vw * s)), likewise rh; the products in single precision.
void RenderSize(int32_t vw, int32_t vh, float s, int32_t* rw, int32_t* rh);

// The tallest field grid: a 1 : 8.5 portrait. Thinner viewports (a 1 x 1000
// strip, say) would otherwise ask for field targets of hundreds of megabytes.
inline constexpr int32_t kMaxFieldGridHeight = 4096;

// Field grid height: max(16, round(480 * max(1, vh) / max(1, vw))), at most kMaxFieldGridHeight.
int32_t FieldGridHeight(uint32_t vw, uint32_t vh);

}  // namespace zyk

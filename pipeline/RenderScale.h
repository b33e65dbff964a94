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

// Every analysis field is this many texels across, whatever the viewport; its
// height follows the viewport's aspect (FieldGridHeight).
inline constexpr int32_t kFieldGridWidth = 480;

// The tallest field grid, 480 x 864 texels: every portrait up to 9 : 16 keeps
// its exact grid. Every field target (and each pass's work) grows with the
// rows, so a thinner viewport (a 1 x 34 strip, a 1 x 1000 one) gets this
// grid too rather than hundreds of megabytes of targets; no viewport's field
// memory exceeds 3.2 times that of 1920 x 1080 (480 x 270).
inline constexpr int32_t kMaxFieldGridHeight = 864;

// Field grid height: max(16, round(480 * max(1, vh) / max(1, vw))), at most kMaxFieldGridHeight.
int32_t FieldGridHeight(uint32_t vw, uint32_t vh);

}  // namespace zyk

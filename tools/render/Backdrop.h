// The full-frame scene's background: sky, sun, rolling hills, a scrolling tiled
// floor and a few shapes that bounce, spin, slide and pulse.
#pragma once

#include "tools/render/Canvas.h"

namespace zrender {

// Fills every pixel of the canvas, opaque.
void DrawBackdrop(Canvas& canvas, double seconds);

}  // namespace zrender

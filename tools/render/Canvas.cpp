/*
 * Turns a box in picture units into the pixel range that drawing loops run over.
 */
#include "tools/render/Canvas.h"

namespace zrender {

// Rows count downward while y points up, so maxY gives the first row. Both ends are inclusive,
// with floor and ceil widening the box outward.
void Canvas::Bounds(float minX, float minY, float maxX, float maxY, int* x0, int* y0, int* x1, int* y1) const {
  const int w = image_->width, h = image_->height;
  *x0 = std::max(0, static_cast<int>(std::floor(minX * unitPx_)));
  *x1 = std::min(w - 1, static_cast<int>(std::ceil(maxX * unitPx_)));
  *y0 = std::max(0, static_cast<int>(std::floor((1 - maxY) * unitPx_)));
  *y1 = std::min(h - 1, static_cast<int>(std::ceil((1 - minY) * unitPx_)));
}

}  // namespace zrender

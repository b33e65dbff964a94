/*
 * Turns a scene name, a size and a time into a picture, painting the backdrop first when one is
 * wanted and then the figure posed for that moment.
 */
#include "tools/render/Scene.h"

#include "tools/render/Backdrop.h"
#include "tools/render/Figure.h"

namespace zrender {

bool ParseSceneKind(const std::string& text, SceneKind* kind) {
  if (text == "figure") {
    *kind = SceneKind::kFigure;
    return true;
  }
  if (text == "fullframe") {
    *kind = SceneKind::kFullFrame;
    return true;
  }
  return false;
}

const char* SceneKindName(SceneKind kind) { return kind == SceneKind::kFigure ? "figure" : "fullframe"; }

Image RenderScene(SceneKind kind, int width, int height, double seconds) {
  Image image(width, height);
  // A picture without pixels goes back at once, before an aspect ratio is needed.
  if (width <= 0 || height <= 0) return image;
  Canvas canvas(&image);
  if (kind == SceneKind::kFullFrame) DrawBackdrop(canvas, seconds);
  DrawFigure(canvas, PoseAt(seconds, canvas.aspect()));
  return image;
}

}  // namespace zrender

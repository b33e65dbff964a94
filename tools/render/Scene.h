// The built-in input pictures: premultiplied RGBA8, rows top-down, a pure
// function of kind, size and time, so a frame index always gives the same picture.
#pragma once

#include <string>

#include "tools/render/Image.h"

namespace zrender {

enum class SceneKind {
  kFigure,     // the figure alone on a transparent background (a keyed subject)
  kFullFrame,  // the figure in front of an opaque, moving background
};

bool ParseSceneKind(const std::string& text, SceneKind* kind);
const char* SceneKindName(SceneKind kind);

Image RenderScene(SceneKind kind, int width, int height, double seconds);

}  // namespace zrender

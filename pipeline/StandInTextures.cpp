#include "pipeline/StandInTextures.h"

#include <GL/glew.h>

namespace zyk {

namespace {

// Three texels a side: like the real textures, whose sides are seldom powers
// of two, and like the warm-ups' look-alikes.
constexpr int32_t kSide = 3;

void MakeCleared(RenderTarget& target, uint32_t format) {
  if (target.Make(kSide, kSide, format)) target.ClearTransparent();
}

}  // namespace

void StandInTextures::Initialise() {
  MakeCleared(field_, GL_RGBA16F);
  MakeCleared(picture_, GL_RGBA8);
}

void StandInTextures::Release() {
  field_.Release();
  picture_.Release();
}

}  // namespace zyk

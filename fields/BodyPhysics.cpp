#include "fields/BodyPhysics.h"

#include <GL/glew.h>

#include "fields/PassDraw.h"

namespace zyk {

bool BodyPhysics::Initialise() { return true; }

bool BodyPhysics::MakeTargets(int32_t w, int32_t h) {
  for (int i = 0; i < 2; ++i) {
    if (!physics_[i].Make(w, h, GL_RGBA16F) || !springVelocity_[i].Make(w, h, GL_RGBA16F)) return false;
    physics_[i].ClearTransparent();
    springVelocity_[i].ClearTransparent();
  }
  warmup_ = 2;
  return true;
}

uint32_t BodyPhysics::Run(const FrameContext&, float) {
  // The flow and spring program comes with the physics; until then the field stays at rest.
  return Newest();
}

void BodyPhysics::Release() {
  program_.Release();
  for (int i = 0; i < 2; ++i) {
    physics_[i].Release();
    springVelocity_[i].Release();
  }
  newest_ = 0;
  warmup_ = 0;
}

}  // namespace zyk

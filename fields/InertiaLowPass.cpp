#include "fields/InertiaLowPass.h"

#include <GL/glew.h>

namespace zyk {

bool InertiaLowPass::Initialise() { return true; }

bool InertiaLowPass::MakeTarget(int32_t w, int32_t h) {
  if (!target_.Make(w, h, GL_RGBA16F)) return false;
  target_.ClearTransparent();
  return true;
}

uint32_t InertiaLowPass::Run(const FrameContext&, uint32_t) { return target_.texture; }

void InertiaLowPass::Release() {
  program_.Release();
  target_.Release();
}

}  // namespace zyk

#include "pipeline/ScaledOutput.h"

#include <GL/glew.h>

#include "ffgl/ScopedBindings.h"
#include "ffgl/ScreenQuad.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/Blit.h"

namespace zyk {

bool ScaledOutput::Acquire(int32_t rw, int32_t rh) {
  if (!program_.IsReady() && !failed_) {
    const std::string fs = override_.empty() ? std::string(kBlitFS) : override_;
    if (!program_.Compile(kAuxiliaryVS, fs)) failed_ = true;
  }
  if (program_.IsReady() && ref_.Acquire(rw, rh)) {
    width_ = rw;
    height_ = rh;
    return true;
  }
  width_ = height_ = 0;
  return false;
}

void ScaledOutput::DrawBlit(const FrameContext& ctx) const {
  const RenderTarget* t = ref_.Target();
  ffglex::ScopedShaderBinding program(program_.name());
  ffglex::ScopedSamplerActivation unit(0);
  ffglex::Scoped2DTextureBinding texture(t ? t->texture : 0);
  program_.SetInt("src", 0);
  ctx.quad->Draw();
}

void ScaledOutput::Release() {
  ref_.Release();
  program_.Release();
  failed_ = false;
  width_ = height_ = 0;
}

}  // namespace zyk

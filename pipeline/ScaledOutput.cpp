#include "pipeline/ScaledOutput.h"

#include <GL/glew.h>

#include "ffgl/ScopedBindings.h"
#include "ffgl/ScreenQuad.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/Blit.h"

namespace zyk {

bool ScaledOutput::Acquire(int32_t rw, int32_t rh) {
  // The frame moves it on (PollProgram) from the next frame on.
  StartProgram();
  if (program_.Ready() && ref_.Acquire(rw, rh)) {
    width_ = rw;
    height_ = rh;
    return true;
  }
  width_ = height_ = 0;
  return false;
}

void ScaledOutput::StartProgram() {
  if (!program_.Started()) program_.Start(kAuxiliaryVS, override_.empty() ? std::string(kBlitFS) : override_);
}

void ScaledOutput::DrawBlit(const FrameContext& ctx) const {
  const RenderTarget* t = ref_.Target();
  const ffglex::GlProgram& blit = program_.program();
  ffglex::ScopedShaderBinding program(blit.name());
  ffglex::ScopedSamplerActivation unit(0);
  ffglex::Scoped2DTextureBinding texture(t ? t->texture() : 0);
  blit.SetInt("src", 0);
  ctx.quad->Draw();
}

void ScaledOutput::Release() {
  ref_.Release();
  program_.Release();
  width_ = height_ = 0;
}

}  // namespace zyk

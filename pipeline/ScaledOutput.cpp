#include "pipeline/ScaledOutput.h"

#include <GL/glew.h>

#include "ffgl/DrawPath.h"
#include "ffgl/FirstDraw.h"
#include "ffgl/ScreenQuad.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/Blit.h"
#include "pipeline/CopySamplers.h"

namespace zyk {

namespace {

constexpr const char* kBlitKey = "blit";

}  // namespace

bool ScaledOutput::BlitReady() {
  StartProgram();
  return builder_.Ready(kBlitKey) != nullptr && !held_;
}

bool ScaledOutput::Acquire(int32_t rw, int32_t rh) {
  if (BlitReady() && ref_.Acquire(rw, rh)) {
    width_ = rw;
    height_ = rh;
    return true;
  }
  width_ = height_ = 0;
  return false;
}

void ScaledOutput::StartProgram() {
  if (builder_.Started(kBlitKey)) return;
  // The scaled target is a pool target, its size that of the output's scale.
  builder_.Start(kBlitKey, kAuxiliaryVS, override_.empty() ? std::string(kBlitFS) : override_,
                 ffglex::SlotShape(BlitSlots(), ffglex::kHostFramebufferFormat));
}

void ScaledOutput::DrawBlit(const FrameContext& ctx) const {
  const RenderTarget* t = ref_.Target();
  const ffglex::GlProgram* ready = builder_.Ready(kBlitKey);
  if (!ready) return;
  ffglex::DrawDescription d;
  d.target = ffglex::DrawTarget::Host();
  d.program = ready;
  d.quad = ctx.quad;
  const ffglex::TextureName textures[] = {t ? t->texture() : ffglex::TextureName()};
  ffglex::AddSlotTextures(d, BlitSlots(), textures, 1);
  ffglex::Draw(d, [](const ffglex::GlProgram&) {});
}

void ScaledOutput::Release() {
  ref_.Release();
  builder_.Forget(kBlitKey);
  width_ = height_ = 0;
}

}  // namespace zyk

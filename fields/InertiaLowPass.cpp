#include "fields/InertiaLowPass.h"

#include <GL/glew.h>

#include <algorithm>

#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/PhysicsPrograms.h"
#include "pipeline/PassDraw.h"
#include "pipeline/WarmUpShapes.h"

namespace zyk {

bool InertiaLowPass::Initialise() { return program_.Compile(kAuxiliaryVS, override_ ? override_ : kInertiaFS); }

bool InertiaLowPass::MakeTarget(int32_t w, int32_t h) {
  if (!target_.Make(w, h, GL_RGBA16F)) return false;
  target_.ClearTransparent();
  return true;
}

float InertiaLowPass::AspectYX(const FrameContext& ctx) {
  return static_cast<float>(ctx.viewport[3]) / static_cast<float>(std::max(1, ctx.viewport[2]));
}

ffglex::TextureName InertiaLowPass::Run(const FrameContext& ctx, ffglex::TextureName physField) {
  // Without its program the wrapper takes its own taps instead.
  if (!program_.IsReady() || !target_.Exists()) return {};
  const ffglex::TextureName tex[] = {physField};
  DrawPass(target_, program_, tex, *ctx.quad, [&](const ffglex::GlProgram& p) {
    p.SetInt("physTex", 0);
    p.SetFloat("aspYX", AspectYX(ctx));
  });
  return target_.texture();
}

void InertiaLowPass::Release() {
  program_.Release();
  target_.Release();
}

void InertiaLowPass::Warm(const ffglex::ScreenQuad& quad) const {
  ffglex::ProgramBuilder::WarmNow(program_, WarmUpShape(GL_RGBA16F, {FieldInput("physTex")}), quad);
}

}  // namespace zyk

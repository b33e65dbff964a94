/*
 * Filters the body's position field through one program into a single field-grid target and
 * returns that texture. Nothing is carried over between frames, so one target is enough and each
 * run overwrites it. Run needs both a ready program and a target from MakeTarget, and returns an
 * empty name if either is absent.
 */
#include "fields/InertiaLowPass.h"

#include <GL/glew.h>

#include <algorithm>

#include "ffgl/ProgramBuilder.h"
#include "fields/FieldSamplers.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/PhysicsPrograms.h"
#include "pipeline/PassDraw.h"

namespace zyk {

bool InertiaLowPass::Initialise() {
  return program_.Compile(kAuxiliaryVS, override_ ? override_ : kInertiaFS) &&
         ffglex::FixSamplerUnits(program_, InertiaSlots());
}

bool InertiaLowPass::MakeTarget(int32_t w, int32_t h) {
  if (!target_.Make(w, h, GL_RGBA16F)) return false;
  target_.ClearTransparent();
  return true;
}

float InertiaLowPass::AspectYX(const FrameContext& ctx) {
  // A 1920 x 1080 viewport gives 0.5625. A width of 0 is raised to 1 before the division.
  return static_cast<float>(ctx.viewport[3]) / static_cast<float>(std::max(1, ctx.viewport[2]));
}

ffglex::TextureName InertiaLowPass::Run(const FrameContext& ctx, ffglex::TextureName physField) {
  // Without its program the wrapper takes its own taps instead.
  if (!program_.IsReady() || !target_.Exists()) return {};
  const ffglex::TextureName tex[] = {physField};
  // DrawPass returns nothing that is checked here, so the two conditions above are what decides
  // between a texture and an empty name.
  DrawPass(target_, program_, InertiaSlots(), tex, *ctx.quad, [&](const ffglex::GlProgram& p) {
    p.SetFloat("aspYX", AspectYX(ctx));
  });
  return target_.texture();
}

void InertiaLowPass::Release() {
  program_.Release();
  target_.Release();
}

void InertiaLowPass::Warm(const ffglex::ScreenQuad& quad) const {
  ffglex::ProgramBuilder::WarmNow(program_, ffglex::SlotShape(InertiaSlots(), GL_RGBA16F), quad);
}

}  // namespace zyk

/*
 * Turns the input picture into a mask field on the grid, in four draws: build, horizontal blur,
 * vertical blur, and a blend with the previous frame's field. The first three work in build_ and
 * blurScratch_ and carry nothing over to the next frame. Only the two history_ textures persist;
 * they alternate through newest_, and Run returns the one just written.
 */
#include "fields/MaskField.h"

#include <GL/glew.h>

#include "ffgl/ProgramBuilder.h"
#include "fields/FieldSamplers.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/FieldPrograms.h"
#include "pipeline/PassDraw.h"

namespace zyk {

bool MaskField::InitialiseBuild() {
  return buildProgram_.Compile(kAuxiliaryVS, kMaskBuildFS) && ffglex::FixSamplerUnits(buildProgram_, MaskBuildSlots());
}

bool MaskField::InitialiseBlur() {
  return blurProgram_.Compile(kAuxiliaryVS, kFieldBlurFS) && ffglex::FixSamplerUnits(blurProgram_, FieldBlurSlots());
}

bool MaskField::InitialiseSmoothing() {
  return smoothProgram_.Compile(kAuxiliaryVS, kFieldSmoothFS) &&
         ffglex::FixSamplerUnits(smoothProgram_, FieldSmoothSlots());
}

bool MaskField::MakeTargets(int32_t w, int32_t h) {
  if (!build_.Make(w, h, GL_RGBA16F) || !blurScratch_.Make(w, h, GL_RGBA16F)) return false;
  if (!history_[0].Make(w, h, GL_RGBA16F) || !history_[1].Make(w, h, GL_RGBA16F)) return false;
  // The main program samples the newest field even in a frame that failed
  // before the field was built; empty is better than driver garbage.
  history_[0].ClearTransparent();
  history_[1].ClearTransparent();
  // New textures hold no earlier field, so the warm-up counter starts over with them.
  warmup_ = 2;
  return true;
}

ffglex::TextureName MaskField::Run(const FrameContext& ctx, float aminEdge) {
  const ffglex::ScreenQuad& quad = *ctx.quad;
  {
    const ffglex::TextureName tex[] = {ctx.input};
    DrawPass(build_, buildProgram_, MaskBuildSlots(), tex, quad, [&](const ffglex::GlProgram& p) {
      p.SetVec2("maxUV", ctx.maxU, ctx.maxV);
      p.SetVec2("fieldTexel", ctx.fieldTexelX, ctx.fieldTexelY);
      p.SetFloat("maskMode", ctx.maskMode);
      p.SetFloat("lumaKey", ctx.lumaKey);
    });
  }
  {
    const ffglex::TextureName tex[] = {build_.texture()};
    DrawPass(blurScratch_, blurProgram_, FieldBlurSlots(), tex, quad, [&](const ffglex::GlProgram& p) {
      // The blur is split by direction: this pass steps one texel along x, the next one along y.
      // The scratch target is needed because a pass must not sample the texture it draws into.
      p.SetVec2("dir", ctx.fieldTexelX, 0.0f);
      p.SetFloat("passIndex", 0.0f);
    });
  }
  {
    const ffglex::TextureName tex[] = {blurScratch_.texture()};
    // Writing back into build_ is possible because its unblurred content was last needed by the
    // pass before.
    DrawPass(build_, blurProgram_, FieldBlurSlots(), tex, quad, [&](const ffglex::GlProgram& p) {
      p.SetVec2("dir", 0.0f, ctx.fieldTexelY);
      p.SetFloat("passIndex", 1.0f);
    });
  }
  const int write = 1 - newest_;
  {
    const ffglex::TextureName tex[] = {build_.texture(), history_[newest_].texture()};
    // At or below 0.001 edgeSmooth counts as off and amin becomes 1 in place of aminEdge; a
    // missing parameter counts as 0.8 and keeps aminEdge.
    const float amin = ctx.params.edgeSmooth.Or(0.8f) > 0.001f ? aminEdge : 1.0f;
    DrawPass(history_[write], smoothProgram_, FieldSmoothSlots(), tex, quad, [&](const ffglex::GlProgram& p) {
      p.SetFloat("amin", amin);
      // Read before DropWarmup below, so this draw sees the counter as the previous frame left it.
      p.SetFloat("warm", WarmFlag(warmup_));
    });
  }
  // The flip waits until the draw is done, since history_[newest_] was one of its inputs.
  newest_ = write;
  DropWarmup(warmup_);
  return history_[newest_].texture();
}

void MaskField::Release() {
  buildProgram_.Release();
  blurProgram_.Release();
  smoothProgram_.Release();
  build_.Release();
  blurScratch_.Release();
  history_[0].Release();
  history_[1].Release();
  // Index and counter return to their initial values, so targets made after a release begin like
  // those of a new object.
  newest_ = 0;
  warmup_ = 2;
}

void MaskField::Warm(const ffglex::ScreenQuad& quad) const {
  ffglex::ProgramBuilder::WarmNow(buildProgram_, ffglex::SlotShape(MaskBuildSlots(), GL_RGBA16F), quad);
  // One warm-up serves both blur directions, which use the same program and differ only in
  // uniforms.
  ffglex::ProgramBuilder::WarmNow(blurProgram_, ffglex::SlotShape(FieldBlurSlots(), GL_RGBA16F), quad);
  ffglex::ProgramBuilder::WarmNow(smoothProgram_, ffglex::SlotShape(FieldSmoothSlots(), GL_RGBA16F), quad);
}

}  // namespace zyk

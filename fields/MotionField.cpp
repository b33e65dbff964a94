#include "fields/MotionField.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "ffgl/ProgramBuilder.h"
#include "fields/FieldSamplers.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/FieldPrograms.h"
#include "pipeline/PassDraw.h"

namespace zyk {

bool MotionField::Initialise() {
  return program_.Compile(kAuxiliaryVS, kMotionFS) && ffglex::FixSamplerUnits(program_, MotionSlots());
}

bool MotionField::MakeTargets(int32_t w, int32_t h) {
  if (!pair_[0].Make(w, h, GL_RGBA16F) || !pair_[1].Make(w, h, GL_RGBA16F)) return false;
  pair_[0].ClearTransparent();
  pair_[1].ClearTransparent();
  warmup_ = 2;
  return true;
}

float MotionField::Decay(float motionDecay, float dtPrev) {
  const double base = std::isfinite(motionDecay) ? std::clamp(static_cast<double>(motionDecay), 0.0, 0.999) : 0.9;
  return static_cast<float>(std::pow(base, 60.0 * static_cast<double>(dtPrev)));
}

ffglex::TextureName MotionField::Run(const FrameContext& ctx) {
  const float sens = std::clamp(ctx.params.motionSens.Or(0.5f), 0.0f, 1.0f);
  const float decay = Decay(ctx.params.motionDecay.Or(0.9f), ctx.dtPrev);
  const int write = 1 - newest_;
  const ffglex::TextureName tex[] = {ctx.input, pair_[newest_].texture()};
  DrawPass(pair_[write], program_, MotionSlots(), tex, *ctx.quad, [&](const ffglex::GlProgram& p) {
    p.SetVec2("maxUV", ctx.maxU, ctx.maxV);
    p.SetVec2("fieldTexel", ctx.fieldTexelX, ctx.fieldTexelY);
    p.SetFloat("sens", sens);
    p.SetFloat("decay", decay);
    p.SetFloat("warm", WarmFlag(warmup_));
  });
  newest_ = write;
  DropWarmup(warmup_);
  return pair_[newest_].texture();
}

void MotionField::Release() {
  program_.Release();
  pair_[0].Release();
  pair_[1].Release();
  newest_ = 0;
  warmup_ = 2;
}

void MotionField::Warm(const ffglex::ScreenQuad& quad) const {
  ffglex::ProgramBuilder::WarmNow(program_, ffglex::SlotShape(MotionSlots(), GL_RGBA16F), quad);
}

}  // namespace zyk

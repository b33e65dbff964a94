#include "fields/MotionReveal.h"

#include <GL/glew.h>


#include "fields/MotionField.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/FieldPrograms.h"
#include "pipeline/PassDraw.h"

namespace zyk {

bool MotionReveal::Prepare(int32_t w, int32_t h) {
  // The frame moves it on (PollProgram) from the next frame on.
  StartProgram();
  // Both or neither: the counting reads nothing but the change marks.
  if (!changeProgram_.Ready() || !program_.Ready()) return false;
  if (targets_[0].Exists() && targets_[1].Exists() && change_.Exists()) return true;
  warmup_ = 2;
  if (!targets_[0].Make(w, h, GL_RGBA8) || !targets_[1].Make(w, h, GL_RGBA8) || !change_.Make(w, h, GL_R8)) {
    ReleaseTargets();
    return false;
  }
  // The trail is read from the first frame on; it starts from nothing.
  targets_[0].ClearTransparent();
  targets_[1].ClearTransparent();
  return true;
}

void MotionReveal::Run(const FrameContext& ctx, uint32_t cur, uint32_t prev, int inputWarmup) {
  const float sens = ctx.params.motionSens.Or(0.6f);
  const float thr = 0.14f - 0.11f * sens;
  // The motion field's decay, with the reveal's own fallback.
  const float decay = MotionField::Decay(ctx.params.motionDecay.Or(0.92f), ctx.dtPrev);
  const float warm = warmup_ <= 0 && inputWarmup <= 0 ? 1.0f : 0.0f;
  {
    const uint32_t tex[] = {cur, prev};
    DrawPass(change_, changeProgram_.program(), tex, *ctx.quad, [&](const ffglex::GlProgram& p) {
      p.SetInt("curTex", 0);
      p.SetInt("prevTex", 1);
      p.SetFloat("thr", thr);
    });
  }
  const int write = 1 - newest_;
  const RenderTarget& target = targets_[write];
  const uint32_t tex[] = {change_.texture(), targets_[newest_].texture()};
  DrawPass(target, program_.program(), tex, *ctx.quad, [&](const ffglex::GlProgram& p) {
    p.SetInt("changeTex", 0);
    p.SetInt("histTex", 1);
    p.SetVec2("texel", 1.0f / static_cast<float>(target.width()), 1.0f / static_cast<float>(target.height()));
    p.SetFloat("decay", decay);
    p.SetFloat("warm", warm);
  });
  newest_ = write;
  ++changePasses_;
  DropWarmup(warmup_);
}

void MotionReveal::StartProgram() {
  if (program_.Started()) return;
  changeProgram_.Start(kAuxiliaryVS, kRevealChangeFS);
  program_.Start(kAuxiliaryVS, override_ ? override_ : kRevealFS);
}

void MotionReveal::ReleaseTargets() {
  targets_[0].Release();
  targets_[1].Release();
  change_.Release();
  warmup_ = 2;
}

void MotionReveal::Release() {
  ReleaseTargets();
  changeProgram_.Release();
  program_.Release();
  newest_ = 0;
}

}  // namespace zyk

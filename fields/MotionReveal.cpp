#include "fields/MotionReveal.h"

#include <GL/glew.h>

#include "fields/FieldSamplers.h"
#include "fields/MotionField.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/FieldPrograms.h"
#include "pipeline/PassDraw.h"

namespace zyk {

namespace {

constexpr const char* kChangeKey = "reveal change";
constexpr const char* kRevealKey = "reveal";

}  // namespace

bool MotionReveal::Failed() const { return builder_.Failed(kChangeKey) || builder_.Failed(kRevealKey); }

bool MotionReveal::Prepare(int32_t w, int32_t h) {
  StartProgram();
  if (Failed()) {
    ReleaseTargets();
    return false;
  }
  if (!targets_[0].Exists() || !targets_[1].Exists() || !change_.Exists()) {
    warmup_ = 2;
    if (!targets_[0].Make(w, h, GL_RGBA8) || !targets_[1].Make(w, h, GL_RGBA8) || !change_.Make(w, h, GL_R8)) {
      ReleaseTargets();
      return false;
    }
    // The trail is read from the first frame on; it starts from nothing,
    // which is also what the frame shows while the programs build.
    targets_[0].ClearTransparent();
    targets_[1].ClearTransparent();
  }
  // Both or neither: the counting reads nothing but the change marks.
  return !held_ && builder_.Ready(kChangeKey) && builder_.Ready(kRevealKey);
}

void MotionReveal::Run(const FrameContext& ctx, ffglex::TextureName cur, ffglex::TextureName prev, int inputWarmup) {
  const float sens = ctx.params.motionSens.Or(0.6f);
  const float thr = 0.14f - 0.11f * sens;
  // The motion field's decay, with the reveal's own fallback.
  const float decay = MotionField::Decay(ctx.params.motionDecay.Or(0.92f), ctx.dtPrev);
  const float warm = warmup_ <= 0 && inputWarmup <= 0 ? 1.0f : 0.0f;
  {
    const ffglex::TextureName tex[] = {cur, prev};
    DrawPass(change_, *builder_.Ready(kChangeKey), RevealChangeSlots(), tex, *ctx.quad,
             [&](const ffglex::GlProgram& p) { p.SetFloat("thr", thr); });
  }
  const int write = 1 - newest_;
  const RenderTarget& target = targets_[write];
  const ffglex::TextureName tex[] = {change_.texture(), targets_[newest_].texture()};
  DrawPass(target, *builder_.Ready(kRevealKey), RevealSlots(), tex, *ctx.quad, [&](const ffglex::GlProgram& p) {
    p.SetVec2("texel", 1.0f / static_cast<float>(target.width()), 1.0f / static_cast<float>(target.height()));
    p.SetFloat("decay", decay);
    p.SetFloat("warm", warm);
  });
  newest_ = write;
  ++changePasses_;
  DropWarmup(warmup_);
}

void MotionReveal::StartProgram() {
  if (builder_.Started(kRevealKey)) return;
  // The sizes follow the input, unknown here: most inputs are not powers of two.
  builder_.Start(kChangeKey, kAuxiliaryVS, kRevealChangeFS, ffglex::SlotShape(RevealChangeSlots(), GL_R8));
  builder_.Start(kRevealKey, kAuxiliaryVS, override_ ? override_ : kRevealFS,
                 ffglex::SlotShape(RevealSlots(), GL_RGBA8));
}

void MotionReveal::ReleaseTargets() {
  targets_[0].Release();
  targets_[1].Release();
  change_.Release();
  warmup_ = 2;
}

void MotionReveal::Release() {
  ReleaseTargets();
  builder_.Forget(kChangeKey);
  builder_.Forget(kRevealKey);
  newest_ = 0;
}

}  // namespace zyk

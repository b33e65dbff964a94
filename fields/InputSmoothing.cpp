/*
 * Blends the host's picture with the previous smoothed copy, alternating between two textures, and
 * reports what the motion reveal must do about its own history. Run first decides whether
 * smoothing is needed, then remakes the pair if its size changed, then draws and flips. The flags
 * from earlier frames tell a continued history from a fresh one.
 */
#include "fields/InputSmoothing.h"

#include <GL/glew.h>

#include <algorithm>

#include "ffgl/ProgramBuilder.h"
#include "fields/FieldSamplers.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/FieldPrograms.h"
#include "pipeline/PassDraw.h"

namespace zyk {

bool InputSmoothing::Initialise() {
  return program_.Compile(kAuxiliaryVS, kInputSmoothFS) && ffglex::FixSamplerUnits(program_, InputSmoothingSlots());
}

SmoothedInput InputSmoothing::Run(const FrameContext& ctx, float aminEdge) {
  SmoothedInput out;
  // Without a Scope parameter the subject counts as keyed.
  const bool keyed = ctx.params.scope.Or(1.0f) >= 0.5f;
  // A missing edgeSmooth counts as 0.8 and so runs for a keyed subject. The reveal keeps the pass
  // running even with edgeSmooth at 0.
  const bool runs = (keyed && ctx.params.edgeSmooth.Or(0.8f) > 0.001f) || ctx.revealOn;
  if (!runs) {
    // Forgetting the earlier runs makes the next one restart the warm-up, as the stored copies
    // will be out of date by then.
    ranBefore_ = revealRanBefore_ = false;
    return out;
  }
  if (!ranBefore_) {
    warmup_ = 2;
    out.restartReveal = true;
  } else if (ctx.revealOn && !revealRanBefore_) {
    // The copies' own history is continuous here, so only the reveal restarts and the warm-up is
    // left alone.
    out.restartReveal = true;
  }
  ranBefore_ = true;
  revealRanBefore_ = ctx.revealOn;

  int32_t w = std::max(1, ctx.inputAllocWidth), h = std::max(1, ctx.inputAllocHeight);
  if (ctx.renderScale < 0.999f) {
    // The minimum only ever shrinks: an input 1920 wide with a render width of 960 gives 960,
    // while one 640 wide stays 640.
    w = std::min(w, ctx.renderWidth);
    h = std::min(h, ctx.renderHeight);
  }
  // The size is recorded before the allocation, so after a failed one only the Exists tests make
  // the next run try again.
  if (w != width_ || h != height_ || !pair_[0].Exists() || !pair_[1].Exists()) {
    pair_[0].Release();
    pair_[1].Release();
    out.revealTargetsGo = true;
    width_ = w;
    height_ = h;
    warmup_ = 2;
    out.restartReveal = true;
    if (!pair_[0].Make(w, h, GL_RGBA8) || !pair_[1].Make(w, h, GL_RGBA8)) {
      pair_[0].Release();
      pair_[1].Release();
      return out;
    }
    // Nearly transparent pixels borrow the previous copy's colour; let that be black, not garbage.
    pair_[0].ClearTransparent();
    pair_[1].ClearTransparent();
  }

  const int write = 1 - newest_;
  {
    const ffglex::TextureName tex[] = {ctx.input, pair_[newest_].texture()};
    DrawPass(pair_[write], program_, InputSmoothingSlots(), tex, *ctx.quad, [&](const ffglex::GlProgram& p) {
      p.SetFloat("amin", aminEdge);
      p.SetFloat("warm", WarmFlag(warmup_));
    });
  }
  // Taken before the flip, while newest_ still names the copy that this draw sampled.
  out.previous = pair_[newest_].texture();
  newest_ = write;
  DropWarmup(warmup_);
  out.texture = pair_[newest_].texture();
  out.width = w;
  out.height = h;
  out.warmup = warmup_;
  return out;
}

void InputSmoothing::Release() {
  program_.Release();
  pair_[0].Release();
  pair_[1].Release();
  newest_ = 0;
  width_ = height_ = 0;
  warmup_ = 2;
  ranBefore_ = revealRanBefore_ = false;
}

void InputSmoothing::Warm(const ffglex::ScreenQuad& quad, const ffglex::HostFormats& host) const {
  // Both inputs have the host input's size (the smoothed copy is made at
  // it), and the first is the host's input itself.
  ffglex::DrawShape shape = ffglex::SlotShape(InputSmoothingSlots(), GL_RGBA8);
  for (ffglex::DrawShape::Input& in : shape.inputs) {
    in.width = host.inputWidth;
    in.height = host.inputHeight;
  }
  // Only input 0 is the host's texture; input 1 keeps the GL_RGBA8 of the pair.
  shape.inputs[0].format = host.input;
  ffglex::ProgramBuilder::WarmNow(program_, shape, quad);
}

}  // namespace zyk

#include "pipeline/StatePasses.h"

#include <GL/glew.h>

#include "ffgl/KitShaders.h"
#include "pipeline/PassDraw.h"
#include "pipeline/WarmUpShapes.h"

namespace zyk {

bool StatePasses::Initialise(const std::string& kitFragment) {
  if (program_.Compile(ffglqs::kKitVertexShader, kitFragment) && ffglex::FixSamplerUnits(program_, StateSlots()))
    return true;
  program_.Release();
  return false;
}

bool StatePasses::EnsurePair(Size2 size) {
  if (size == size_ && pair_[0].Exists()) return false;
  pair_[0].Release();
  pair_[1].Release();
  if (pair_[0].Make(size.width, size.height, GL_RGBA16F) && pair_[1].Make(size.width, size.height, GL_RGBA16F)) {
    size_ = size;
    newest_ = 0;
    return true;
  }
  pair_[0].Release();
  pair_[1].Release();
  size_ = Size2{};
  return false;
}

void StatePasses::NameNewest(FrameContext& ctx) const {
  ctx.stateTex = pair_[newest_].texture();
  ctx.stateWidth = size_.width;
  ctx.stateHeight = size_.height;
  ctx.stateDt = clock_.Dt();
}

void StatePasses::Run(FrameContext& ctx, const MemorySettings& settings, const FrameHooks& hooks,
                      const SamplerSwitches& switches) {
  if (!settings.stateEnabled || !program_.IsReady()) return;
  const bool remade = EnsurePair(CappedMemorySize(ctx.viewport[2], ctx.viewport[3], settings.stateScale));
  // A reset starts the state from nothing: both targets, so no iteration reads old contents.
  if (clock_.Step(ctx.hostTime, remade) && size_.width > 0) {
    pair_[0].ClearTransparent();
    pair_[1].ClearTransparent();
  }
  if (size_.width <= 0) return;

  for (int32_t i = 0; i < settings.stateIterations; ++i) {
    NameNewest(ctx);
    const FrameSamplers samplers(ctx, StateSlots(), switches);
    DrawPassWithSamplers(pair_[1 - newest_], program_, *ctx.quad, samplers, [&](const ffglex::GlProgram& p) {
      p.SetInt("stateIter", i);
      hooks.SendKitUniforms(p);
      p.SetVec2("resolution", static_cast<float>(ctx.viewport[2]), static_cast<float>(ctx.viewport[3]));
      p.SetFloat("beatClock", ctx.beatClock);
      p.SetFloat("beats", ctx.beats);
    });
    newest_ = 1 - newest_;
  }
  NameNewest(ctx);
}

void StatePasses::Release() {
  program_.Release();
  pair_[0].Release();
  pair_[1].Release();
  newest_ = 0;
  size_ = Size2{};
  clock_.Reset();
}

void StatePasses::Warm(const ffglex::ScreenQuad& quad, const SamplerSwitches& switches,
                       const ffglex::HostFormats& host) const {
  ffglex::ProgramBuilder::WarmNow(program_, FrameSamplerShape(StateSlots(), GL_RGBA16F, switches), quad, host);
}

}  // namespace zyk

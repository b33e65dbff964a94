#include "pipeline/MainPass.h"

#include "ffgl/GlShader.h"
#include "ffgl/DrawPath.h"
#include "ffgl/ScreenQuad.h"
#include "pipeline/MainProgramVariants.h"

namespace zyk {

uint32_t MainProgramSkips(const FrameParams& params, const MainPassSwitches& switches) {
  uint32_t skips = 0;
  if (switches.studio3D && !(params.studio3D.Or(1.0f) > 0.001f)) skips |= kSkipStudio3D;
  if (switches.samplers.motionReveal && !(params.motionMode.Or(1.0f) > 0.5f && params.motion.Or(1.0f) > 0.001f))
    skips |= kSkipReveal;
  if (switches.samplers.genericInertia && !(params.inertia.Or(1.0f) > 0.0f)) skips |= kSkipInertia;
  // vol3D(col, uv, amt) returns col when amt <= 0.001.
  if (switches.volumeGate && params.volumeGate.Or(1.0f) <= 0.001f) skips |= kSkipVolume;
  return skips;
}

void DrawMainPass(const FrameContext& ctx, const ffglex::GlProgram& program, bool isCopy,
                  const MainPassSwitches& switches, FrameHooks& hooks, const RenderTarget* target) {
  ffglex::DrawDescription d;
  if (target) {
    d.target = ffglex::DrawTarget::Ours(target->framebuffer(), ctx.renderWidth, ctx.renderHeight);
    d.clear = true;
  } else {
    d.target = ffglex::DrawTarget::Host();
  }
  d.program = &program;
  d.quad = ctx.quad;
  const FrameSamplers samplers(ctx, MainSlots(), switches.samplers);
  samplers.AddTo(d);
  ffglex::Draw(d, [&](const ffglex::GlProgram& p) {
    if (isCopy) hooks.SendKitUniforms(p);
    if (ctx.mainTarget != MainTarget::kDirect)
      p.SetVec2("resolution", static_cast<float>(ctx.renderWidth), static_cast<float>(ctx.renderHeight));
    p.SetFloat("beatClock", ctx.beatClock);
    p.SetFloat("beats", ctx.beats);
    samplers.SetUniforms(p);
    if (switches.brand) hooks.BrandBind(p.name());
    hooks.BeforeMainDraw();
  });
  hooks.AfterMainDraw();
  if (switches.brand) hooks.BrandUnbind();
}

}  // namespace zyk

#include "pipeline/MainPass.h"

#include <GL/glew.h>

#include "ffgl/GlShader.h"
#include "ffgl/ScopedBindings.h"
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
                  const MainPassSwitches& switches, FrameHooks& hooks) {
  ffglex::ScopedShaderBinding bindProgram(program.name());
  if (isCopy) hooks.SendKitUniforms(program);
  if (ctx.mainTarget != MainTarget::kDirect)
    program.SetVec2("resolution", static_cast<float>(ctx.renderWidth), static_cast<float>(ctx.renderHeight));
  program.SetFloat("beatClock", ctx.beatClock);
  program.SetFloat("beats", ctx.beats);
  ScopedFrameSamplers samplers(program, ctx, SamplerRole::kMain, switches.samplers);

  if (switches.brand) hooks.BrandBind(program.name());
  hooks.BeforeMainDraw();
  ctx.quad->Draw();
  hooks.AfterMainDraw();
  if (switches.brand) hooks.BrandUnbind();
}

}  // namespace zyk

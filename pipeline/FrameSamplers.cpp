#include "pipeline/FrameSamplers.h"

#include "ffgl/GlShader.h"

namespace zyk {

void FrameSamplers::Bind(uint32_t unit, uint32_t texture) {
  textures_[unit] = texture;
  bound_ |= 1u << unit;
}

FrameSamplers::FrameSamplers(const FrameContext& ctx, SamplerRole role, const SamplerSwitches& switches)
    : ctx_(ctx), role_(role), switches_(switches) {
  const bool main = role == SamplerRole::kMain;
  Bind(kUnitInput, ctx.input);
  Bind(kUnitMask, ctx.maskField);
  if (switches.motionEnabled) Bind(kUnitMotion, ctx.motionField);
  Bind(kUnitPhysics, ctx.physField);
  if (main && switches.genericInertia && ctx.inertiaLowPass && ctx.inertiaField != 0)
    Bind(kUnitInertia, ctx.inertiaField);
  // Without a reveal target nothing is bound on its unit, and the wrapper is
  // told so rather than left sampling whatever unit 6 last held.
  if (main && switches.motionReveal && ctx.revealField) Bind(kUnitReveal, ctx.revealField);
  if (main && ctx.echoCount > 0)
    for (uint32_t i = 0; i < 4; ++i) Bind(kUnitEcho0 + i, ctx.echoTex[i]);
  if (role != SamplerRole::kPre && ctx.stateTex) Bind(kUnitState, ctx.stateTex);
  if (role != SamplerRole::kPre && ctx.preTex) Bind(kUnitPre, ctx.preTex);
}

void FrameSamplers::AddTo(ffglex::DrawDescription& d) const {
  for (uint32_t unit = 0; unit < ffglex::kFrameworkUnits; ++unit)
    if (Bound(unit)) d.Add(unit, textures_[unit]);
}

void FrameSamplers::SetUniforms(const ffglex::GlProgram& program) const {
  const FrameContext& ctx = ctx_;
  const bool main = role_ == SamplerRole::kMain;
  program.SetInt("inputTexture", kUnitInput);
  program.SetVec2("maxUV", ctx.maxU, ctx.maxV);
  program.SetVec2("fieldTexel", ctx.fieldTexelX, ctx.fieldTexelY);
  program.SetInt("maskField", kUnitMask);
  if (switches_.motionEnabled) program.SetInt("motionField", kUnitMotion);
  program.SetInt("physField", kUnitPhysics);
  if (main && switches_.genericInertia) {
    const bool lowPass = Bound(kUnitInertia);
    if (lowPass) program.SetInt("inertiaField", kUnitInertia);
    program.SetFloat("fxInertiaPre", lowPass ? 1.0f : 0.0f);
  }
  if (main && switches_.motionReveal) {
    if (Bound(kUnitReveal)) program.SetInt("revealField", kUnitReveal);
    program.SetFloat("fxRevealReady", ctx.revealField ? 1.0f : 0.0f);
  }
  if (main && ctx.echoCount > 0) {
    static const char* const kEchoNames[4] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
    for (uint32_t i = 0; i < 4; ++i) program.SetInt(kEchoNames[i], static_cast<int>(kUnitEcho0 + i));
    program.SetVec4("echoAge", ctx.echoAge[0], ctx.echoAge[1], ctx.echoAge[2], ctx.echoAge[3]);
    program.SetInt("echoCount", ctx.echoCount);
  }
  if (Bound(kUnitState)) {
    program.SetInt("stateTex", kUnitState);
    program.SetVec2("stateTexel", 1.0f / static_cast<float>(ctx.stateWidth),
                    1.0f / static_cast<float>(ctx.stateHeight));
    program.SetFloat("stateDt", ctx.stateDt);
  }
  if (Bound(kUnitPre)) {
    program.SetInt("preTex", kUnitPre);
    program.SetVec2("preTexel", 1.0f / static_cast<float>(ctx.preWidth), 1.0f / static_cast<float>(ctx.preHeight));
  }
}

}  // namespace zyk

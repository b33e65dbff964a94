#include "pipeline/FrameSamplers.h"

#include "ffgl/GlShader.h"

namespace zyk {

void FrameSamplers::Bind(uint32_t unit, ffglex::TextureName texture) {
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
  // The low-pass, the reveal and the echoes each tell the wrapper whether
  // their texture is real (fxInertiaPre, fxRevealReady, echoCount).
  if (main && switches.genericInertia) {
    const bool lowPass = ctx.inertiaLowPass && ctx.inertiaField;
    Bind(kUnitInertia, lowPass ? ctx.inertiaField : ctx.standInField);
  }
  if (main && switches.motionReveal) Bind(kUnitReveal, ctx.revealField ? ctx.revealField : ctx.standInPicture);
  if (main && switches.echoes)
    for (uint32_t i = 0; i < 4; ++i) Bind(kUnitEcho0 + i, ctx.echoCount > 0 ? ctx.echoTex[i] : ctx.standInPicture);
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
    program.SetInt("inertiaField", kUnitInertia);
    program.SetFloat("fxInertiaPre", ctx.inertiaLowPass && ctx.inertiaField ? 1.0f : 0.0f);
  }
  if (main && switches_.motionReveal) {
    program.SetInt("revealField", kUnitReveal);
    program.SetFloat("fxRevealReady", ctx.revealField ? 1.0f : 0.0f);
  }
  if (main && Bound(kUnitEcho0)) {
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

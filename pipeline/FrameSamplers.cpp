#include "pipeline/FrameSamplers.h"

#include <GL/glew.h>

#include "ffgl/GlShader.h"

namespace zyk {

void ScopedFrameSamplers::Bind(uint32_t unit, uint32_t texture) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  bound_ |= 1u << unit;
}

ScopedFrameSamplers::ScopedFrameSamplers(const ffglex::GlProgram& program, const FrameContext& ctx,
                                         SamplerRole role, const SamplerSwitches& switches) {
  const bool main = role == SamplerRole::kMain;
  Bind(kUnitInput, ctx.input);
  program.SetInt("inputTexture", kUnitInput);
  program.SetVec2("maxUV", ctx.maxU, ctx.maxV);
  program.SetVec2("fieldTexel", ctx.fieldTexelX, ctx.fieldTexelY);

  Bind(kUnitMask, ctx.maskField);
  program.SetInt("maskField", kUnitMask);
  if (switches.motionEnabled) {
    Bind(kUnitMotion, ctx.motionField);
    program.SetInt("motionField", kUnitMotion);
  }
  Bind(kUnitPhysics, ctx.physField);
  program.SetInt("physField", kUnitPhysics);

  if (main && switches.genericInertia) {
    const bool lowPass = ctx.inertiaLowPass && ctx.inertiaField != 0;
    if (lowPass) {
      Bind(kUnitInertia, ctx.inertiaField);
      program.SetInt("inertiaField", kUnitInertia);
    }
    program.SetFloat("fxInertiaPre", lowPass ? 1.0f : 0.0f);
  }
  if (main && switches.motionReveal) {
    // Without a reveal target nothing is bound on its unit, and the wrapper is
    // told so rather than left sampling whatever unit 6 last held.
    if (ctx.revealField) {
      Bind(kUnitReveal, ctx.revealField);
      program.SetInt("revealField", kUnitReveal);
    }
    program.SetFloat("fxRevealReady", ctx.revealField ? 1.0f : 0.0f);
  }
  if (main && ctx.echoCount > 0) {
    static const char* const kEchoNames[4] = {"echoTex0", "echoTex1", "echoTex2", "echoTex3"};
    for (uint32_t i = 0; i < 4; ++i) {
      Bind(kUnitEcho0 + i, ctx.echoTex[i]);
      program.SetInt(kEchoNames[i], static_cast<int>(kUnitEcho0 + i));
    }
    program.SetVec4("echoAge", ctx.echoAge[0], ctx.echoAge[1], ctx.echoAge[2], ctx.echoAge[3]);
    program.SetInt("echoCount", ctx.echoCount);
  }
  if (role != SamplerRole::kPre && ctx.stateTex) {
    Bind(kUnitState, ctx.stateTex);
    program.SetInt("stateTex", kUnitState);
    program.SetVec2("stateTexel", 1.0f / static_cast<float>(ctx.stateWidth),
                    1.0f / static_cast<float>(ctx.stateHeight));
    program.SetFloat("stateDt", ctx.stateDt);
  }
  if (role != SamplerRole::kPre && ctx.preTex) {
    Bind(kUnitPre, ctx.preTex);
    program.SetInt("preTex", kUnitPre);
    program.SetVec2("preTexel", 1.0f / static_cast<float>(ctx.preWidth), 1.0f / static_cast<float>(ctx.preHeight));
  }
  glActiveTexture(GL_TEXTURE0);
}

ScopedFrameSamplers::~ScopedFrameSamplers() {
  // The frame's unbinding order: pre, state, echoes, physics, reveal, inertia, motion, mask, input.
  static const uint32_t kOrder[] = {kUnitPre, kUnitState, 9, 10, 11, 12, kUnitPhysics, kUnitReveal,
                                    kUnitInertia, kUnitMotion, kUnitMask, kUnitInput};
  for (uint32_t unit : kOrder) {
    if (!Bound(unit)) continue;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace zyk

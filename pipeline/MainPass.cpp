// The main pass: the effect's own program over the full-screen quad, with the
// framework samplers on their fixed units, into whatever framebuffer the frame
// bound for it.
#include <GL/glew.h>

#include "ffgl/KitShaders.h"
#include "ffgl/ScopedBindings.h"
#include "framework/FXBase.h"

zyk::SamplerSwitches FXBase::Switches() const {
  zyk::SamplerSwitches s;
  s.motionEnabled = motionEnabled;
  s.genericInertia = genericInertia;
  s.motionReveal = motionReveal;
  return s;
}

// The wrapper blocks this frame's parameters switch off, by the same tests the
// wrapper makes on the values the kit sends (a NaN switches a block off there too).
uint32_t FXBase::MainProgramSkips() const {
  auto raw = [this](const char* name) {
    auto p = FindParamByName(name);
    return p ? p->GetValue() : 0.0f;
  };
  uint32_t skips = 0;
  if (offerStudio3D && !(raw("Studio_3D") > 0.001f)) skips |= zyk::kSkipStudio3D;
  if (motionReveal && !(raw("Motion_Mode") > 0.5f && raw("Motion") > 0.001f)) skips |= zyk::kSkipReveal;
  if (genericInertia && !(raw("Inertia") > 0.0f)) skips |= zyk::kSkipInertia;
  // vol3D(col, uv, amt) returns col when amt <= 0.001 (not for a NaN amount).
  if (!volumeGate_.empty() && raw(volumeGate_.c_str()) <= 0.001f) skips |= zyk::kSkipVolume;
  return skips;
}

void FXBase::DrawMainPass(const zyk::FrameContext& ctx) {
  const uint32_t skips = variantsEnabled_ ? MainProgramSkips() : 0;
  const ffglex::GlProgram* variant = mainVariants_.Get(skips);
  const ffglex::GlProgram& program = variant ? *variant : MainProgram();
  ffglex::ScopedShaderBinding bindProgram(program.name());
  if (variant) {
    ++mainCopyDraws_;
    // The kit sent its uniforms to the full program only.
    SendDefaultUniforms(program);
    SendParams(program);
  }
  if (ctx.mainTarget != zyk::MainTarget::kDirect)
    program.SetVec2("resolution", static_cast<float>(ctx.renderWidth), static_cast<float>(ctx.renderHeight));
  program.SetFloat("beatClock", ctx.beatClock);
  zyk::ScopedFrameSamplers samplers(program, ctx, zyk::SamplerRole::kMain, Switches());

  if (brandEnabled) BrandBind(program.name());
  BeforeMainDraw();
  Quad().Draw();
  AfterMainDraw();
  if (brandEnabled) BrandUnbind();
}

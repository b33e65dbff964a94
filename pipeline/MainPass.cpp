// The main pass: the effect's own program over the full-screen quad, with the
// framework samplers on their fixed units, into whatever framebuffer the frame
// bound for it.
#include <GL/glew.h>

#include "ffgl/ScopedBindings.h"
#include "framework/FXBase.h"

zyk::SamplerSwitches FXBase::Switches() const {
  zyk::SamplerSwitches s;
  s.motionEnabled = motionEnabled;
  s.genericInertia = genericInertia;
  s.motionReveal = motionReveal;
  return s;
}

void FXBase::DrawMainPass(const zyk::FrameContext& ctx) {
  const ffglex::GlProgram& program = MainProgram();
  ffglex::ScopedShaderBinding bindProgram(program.name());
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

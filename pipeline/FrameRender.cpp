// The frame: analysis passes, the main pass and the finishing pass, in their
// fixed order, leaving the host's GL state as the host had it.
#include <GL/glew.h>

#include <cmath>

#include "ffgl/ScopedBindings.h"
#include "framework/FXBase.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/Blit.h"
#include "pipeline/RenderScale.h"

namespace {

// Fixed texture units of the main program.
enum TextureUnit : GLuint {
  kUnitInput = 0,
  kUnitMask = 1,
  kUnitMotion = 3,
  kUnitPre = 4,
  kUnitPhysics = 5,
  kUnitReveal = 6,
  kUnitState = 8,
  kUnitEcho0 = 9,
  kUnitInertia = 15,
};

}  // namespace

// Makes the scaled path ready: the blit program, compiled on first need, and a target of rw x rh.
// On false the sizes are zeroed and Render draws straight to the host instead.
bool FXBase::AcquireScaledTarget(int32_t rw, int32_t rh) {
  if (!blitProgram_.IsReady() && !blitFailed_) {
    const std::string fs = blitFragmentOverride_.empty() ? std::string(zyk::kBlitFS) : blitFragmentOverride_;
    // The failure is remembered so that a bad shader is not compiled again every frame.
    if (!blitProgram_.Compile(zyk::kAuxiliaryVS, fs)) blitFailed_ = true;
  }
  if (blitProgram_.IsReady() && scaledRef_.Acquire(rw, rh)) {
    scaledWidth_ = rw;
    scaledHeight_ = rh;
    return true;
  }
  scaledWidth_ = scaledHeight_ = 0;
  return false;
}

// Draws the scaled picture into whatever framebuffer and viewport are current, so Render sets the
// host's viewport first.
void FXBase::DrawBlit() {
  const zyk::RenderTarget* t = scaledRef_.Target();
  ffglex::ScopedShaderBinding program(blitProgram_.name());
  ffglex::ScopedSamplerActivation unit(0);
  ffglex::Scoped2DTextureBinding texture(t ? t->texture : 0);
  blitProgram_.SetInt("src", 0);
  Quad().Draw();
}

void FXBase::DrawMainPass(uint32_t input, float maxU, float maxV, bool offscreen, int32_t rw, int32_t rh,
                          bool inertiaLowPass, float beatClock) {
  const ffglex::GlProgram& program = MainProgram();
  ffglex::ScopedShaderBinding bindProgram(program.name());

  ffglex::ScopedSamplerActivation unit0(kUnitInput);
  ffglex::Scoped2DTextureBinding inputBinding(input);
  program.SetInt("inputTexture", kUnitInput);
  program.SetVec2("maxUV", maxU, maxV);
  // 0.0020833334 is 1/480, matching the fixed grid width. The height is nonzero because Render
  // goes no further unless Ensure succeeded.
  program.SetVec2("fieldTexel", 0.0020833334f, 1.0f / static_cast<float>(fields_.recordedHeight));
  if (offscreen) program.SetVec2("resolution", static_cast<float>(rw), static_cast<float>(rh));

  ffglex::BindTextureUnit(kUnitMask, fields_.fieldHistory[fields_.fieldNewest].texture);
  program.SetInt("maskField", kUnitMask);
  program.SetFloat("beatClock", beatClock);
  if (motionEnabled) {
    ffglex::BindTextureUnit(kUnitMotion, fields_.motion[fields_.motionNewest].texture);
    program.SetInt("motionField", kUnitMotion);
  }
  ffglex::BindTextureUnit(kUnitPhysics, fields_.physics[fields_.physicsNewest].texture);
  program.SetInt("physField", kUnitPhysics);
  if (genericInertia) {
    // The switch is sent both ways because a uniform keeps its last value: after one frame with
    // 1.0, leaving it out would keep the shader on a texture that is no longer bound.
    if (inertiaLowPass) {
      ffglex::BindTextureUnit(kUnitInertia, fields_.inertia.texture);
      program.SetInt("inertiaField", kUnitInertia);
      program.SetFloat("fxInertiaPre", 1.0f);
    } else {
      program.SetFloat("fxInertiaPre", 0.0f);
    }
  }

  if (brandEnabled) BrandBind(program.name());
  BeforeMainDraw();
  Quad().Draw();
  AfterMainDraw();
  if (brandEnabled) BrandUnbind();

  ffglex::UnbindTextureUnit(kUnitPhysics);
  ffglex::UnbindTextureUnit(kUnitReveal);
  // inertiaLowPass is set only when genericInertia is, so testing it alone matches the binding
  // above.
  if (inertiaLowPass) ffglex::UnbindTextureUnit(kUnitInertia);
  if (motionEnabled) ffglex::UnbindTextureUnit(kUnitMotion);
  ffglex::UnbindTextureUnit(kUnitMask);
  // Unit 0 and the program are unbound by their scopes.
}

FFResult FXBase::Render(ProcessOpenGLStruct* frame) {
  // 1. Input check.
  if (!frame || frame->numInputTextures < 1 || !frame->inputTextures || !frame->inputTextures[0])
    return FF_FAIL;
  const FFGLTextureStruct& in = *frame->inputTextures[0];

  // 2. Field grid.
  const FFGLViewportStruct& kitViewport = GetViewport();
  const int32_t fieldHeight = zyk::FieldGridHeight(kitViewport.width, kitViewport.height);
  zyk::FieldGridFeatures features;
  features.motion = motionEnabled;
  features.inertia = genericInertia;
  if (!fields_.Ensure(480, fieldHeight, features)) return FF_FAIL;

  // 4. Saved viewport.
  GLint saved[4];
  glGetIntegerv(GL_VIEWPORT, saved);
  const int32_t vw = saved[2], vh = saved[3];

  // 6. Render scale and size, inertia low-pass switch, bar counter.
  const float s = zyk::RenderScale(ParamValue("Render_Scale", 0.0f), vw, vh);
  int32_t rw = 0, rh = 0;
  zyk::RenderSize(vw, vh, s, &rw, &rh);
  // Worked out in double so that a large size cannot overflow. 2560 x 1440 is 3,686,400 and stays
  // off; 3840 x 2160 is 8,294,400 and switches it on.
  const bool inertiaLowPass =
      genericInertia && static_cast<double>(rw) * static_cast<double>(rh) > 4000000.0;
  const float phase = GetBarPhase();
  // A drop of more than half a bar counts as a new bar. From 0.98 to 0.02 with the counter at 3,
  // beatClock goes from 3.98 to 4.02; a small step back such as 0.52 to 0.48 adds nothing.
  if (phase < lastBarPhase_ - 0.5f) barCounter_ += 1.0f;
  lastBarPhase_ = phase;
  const float beatClock = barCounter_ + phase;

  // The picture may be smaller than the texture that holds it; only the picture may show.
  const float maxU = in.HardwareWidth ? static_cast<float>(in.Width) / static_cast<float>(in.HardwareWidth) : 1.0f;
  const float maxV =
      in.HardwareHeight ? static_cast<float>(in.Height) / static_cast<float>(in.HardwareHeight) : 1.0f;
  const GLuint input = in.Handle;

  // Analysis fields would fill their targets here; then the effect may look at them.
  glViewport(saved[0], saved[1], saved[2], saved[3]);
  AfterAnalysis();

  // 12. Main pass target.
  const bool scaled = s < 0.999f && AcquireScaledTarget(rw, rh);
  if (!scaled) scaledWidth_ = scaledHeight_ = 0;
  if (scaled) {
    const zyk::RenderTarget* target = scaledRef_.Target();
    // The binding lasts for this block only, so the blit below runs after it has ended.
    ffglex::ScopedFBOBinding bind(target->framebuffer);
    glViewport(0, 0, rw, rh);
    // The target may still hold an earlier picture, so it starts out transparent.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawMainPass(input, maxU, maxV, true, rw, rh, inertiaLowPass, beatClock);
  } else {
    DrawMainPass(input, maxU, maxV, false, rw, rh, inertiaLowPass, beatClock);
  }

  // 13. Blit.
  if (scaled) {
    glViewport(saved[0], saved[1], saved[2], saved[3]);
    DrawBlit();
  }
  glViewport(saved[0], saved[1], saved[2], saved[3]);
  glActiveTexture(GL_TEXTURE0);
  return FF_SUCCESS;
}

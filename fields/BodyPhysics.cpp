/*
 * Advances the body's state on the field grid by ping-pong between two texture pairs that share
 * the index newest_. Each step samples the newest pair, writes both textures of the other pair in
 * one draw, and then flips the index. If the extra targets and their two programs are available, a
 * signal pass first fills two slightly larger textures for the step program to sample; otherwise
 * program_ does the whole step alone. Stepping needs a ready program_ and the pair framebuffers
 * from MakeTargets; without them Run hands back the newest texture and changes nothing.
 */
#include "fields/BodyPhysics.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "ffgl/OwnGlErrors.h"
#include "ffgl/ProgramBuilder.h"
#include "fields/FieldSamplers.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/PhysicsPrograms.h"
#include "pipeline/PassDraw.h"

namespace zyk {

bool BodyPhysics::Initialise() {
  // An override compiles into program_ alone, and override_ itself then keeps Run on the direct
  // path.
  if (override_) return program_.Compile(kAuxiliaryVS, override_) && ffglex::FixSamplerUnits(program_, PhysicsSlots());
  return program_.Compile(kAuxiliaryVS, kPhysicsFS) && ffglex::FixSamplerUnits(program_, PhysicsSlots()) &&
         stepProgram_.Compile(kAuxiliaryVS, kPhysicsStepFS) &&
         ffglex::FixSamplerUnits(stepProgram_, PhysicsStepSlots()) &&
         signalProgram_.Compile(kAuxiliaryVS, kPhysicsSignalFS) &&
         ffglex::FixSamplerUnits(signalProgram_, PhysicsSignalSlots());
}

// Testing the framebuffer also covers signal_ and spread_, because MakePrePassTargets keeps either
// all three or none.
bool BodyPhysics::UsesSignalPrePass() const {
  return !override_ && stepProgram_.IsReady() && signalProgram_.IsReady() && prePassFramebuffer_;
}

// Infinity and NaN both give 1, while a finite 3.5 gives 2 and -1 gives 0. The finite test has to
// come first, since std::clamp would pass a NaN through.
float BodyPhysics::DriveInertia(float inertia) {
  // A host may send values outside the range it was offered; beyond 2 the drive
  // would only pin the spring against its limits.
  return std::isfinite(inertia) ? std::clamp(inertia, 0.0f, 2.0f) : 1.0f;
}

namespace {

// A framebuffer that writes a to output 0 and b to output 1; empty when incomplete.
ffglex::FramebufferObject MakeTwoTargetFramebuffer(const RenderTarget& a, const RenderTarget& b) {
  ffglex::FramebufferObject fbo = ffglex::MakeFramebuffer();
  if (!fbo) return fbo;
  GLenum status = 0;
  {
    ffglex::FramebufferSetupBinding bind(fbo.typedName());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, a.texture().id, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, b.texture().id, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // The draw-buffer list is stored in the framebuffer object, so setting it once here is enough.
    // A new framebuffer draws to attachment 0 only, and output 1 would be lost without this call.
    glDrawBuffers(2, buffers);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    // The empty object is how both callers learn of the failure: they test it as a bool.
    fbo.Reset();
    ffglex::ClearOwnGlErrors("a two-target framebuffer of the physics is not complete");
  }
  return fbo;
}

}  // namespace

bool BodyPhysics::MakePairFramebuffer(int index) {
  pairFramebuffer_[index] = MakeTwoTargetFramebuffer(physics_[index], springVelocity_[index]);
  return static_cast<bool>(pairFramebuffer_[index]);
}

// The framebuffer goes first because it has the two textures attached.
void BodyPhysics::ReleasePrePassTargets() {
  prePassFramebuffer_.Reset();
  signal_.Release();
  spread_.Release();
}

// Starts by dropping the old set and ends with a complete set or nothing, so a failed attempt can
// simply be repeated by a later step.
bool BodyPhysics::MakePrePassTargets(int32_t w, int32_t h) {
  ReleasePrePassTargets();
  if (signal_.Make(w, h, GL_RGBA32F) && spread_.Make(w, h, GL_RGBA16F))
    prePassFramebuffer_ = MakeTwoTargetFramebuffer(signal_, spread_);
  if (!prePassFramebuffer_) ReleasePrePassTargets();
  return static_cast<bool>(prePassFramebuffer_);
}

void BodyPhysics::ReleasePairFramebuffers() {
  for (ffglex::FramebufferObject& fbo : pairFramebuffer_) fbo.Reset();
}

bool BodyPhysics::MakeTargets(int32_t w, int32_t h) {
  // These framebuffers attach the textures by id, so they must not outlive a remake of the
  // textures. If a Make below fails, their absence also stops Run from drawing.
  ReleasePairFramebuffers();
  for (int i = 0; i < 2; ++i) {
    if (!physics_[i].Make(w, h, GL_RGBA16F) || !springVelocity_[i].Make(w, h, GL_RGBA16F)) return false;
    physics_[i].ClearTransparent();
    springVelocity_[i].ClearTransparent();
  }
  // The pre-pass targets follow at the grid's new size in the next step.
  ReleasePrePassTargets();
  for (int i = 0; i < 2; ++i) {
    if (!MakePairFramebuffer(i)) {
      // One framebuffer is of no use alone, as Run alternates between both indices.
      ReleasePairFramebuffers();
      return false;
    }
  }
  // The body restarts from rest.
  warmup_ = 2;
  // newest_ keeps its value: both pairs have just been cleared, so either index is a valid start.
  return true;
}

namespace {

// Shared by the direct step and the pre-pass step, so both programs receive the same values and
// the same limited inertia.
void SetPhysicsUniforms(const ffglex::GlProgram& p, const FrameContext& ctx, float inertia, float warm) {
  p.SetVec2("fieldTexel", ctx.fieldTexelX, ctx.fieldTexelY);
  p.SetFloat("dt", ctx.dt);
  p.SetFloat("warm", warm);
  p.SetFloat("inertia", BodyPhysics::DriveInertia(inertia));
}

}  // namespace

ffglex::TextureName BodyPhysics::Run(const FrameContext& ctx, float inertia) {
  const int write = 1 - newest_;
  // Returning here leaves newest_ and the warm-up counter as they were, so the next successful
  // step continues from the same state.
  if (!program_.IsReady() || !pairFramebuffer_[write]) return Newest();
  const RenderTarget& target = physics_[write];
  const float warm = WarmFlag(warmup_);
  // Made in the step that first needs them and, when the driver refused them,
  // tried again in every later step as every other target is; a step without
  // them runs direct.
  if (!override_ && !prePassFramebuffer_ && stepProgram_.IsReady() && signalProgram_.IsReady())
    MakePrePassTargets(target.width() + 2 * kPrePassMargin, target.height() + 2 * kPrePassMargin);
  // Asked again after the attempt above, whose result is ignored: a refusal leaves the framebuffer
  // empty and this step goes direct. With a margin of 1, a grid 320 texels wide gets pre-pass
  // targets 322 wide.
  if (UsesSignalPrePass()) {
    const ffglex::TextureName tex[] = {ctx.maskField, springVelocity_[newest_].texture(), physics_[newest_].texture()};
    DrawPass(prePassFramebuffer_.typedName(), signal_.width(), signal_.height(), signalProgram_, PhysicsSignalSlots(), tex,
             *ctx.quad, [&](const ffglex::GlProgram& p) {
      p.SetVec2("fieldTexel", ctx.fieldTexelX, ctx.fieldTexelY);
    });
    const ffglex::TextureName stepTex[] = {ctx.maskField, physics_[newest_].texture(), springVelocity_[newest_].texture(),
                                signal_.texture(), spread_.texture()};
    // Must follow the signal pass, since it samples the signal_ and spread_ textures drawn there
    // in this same step.
    DrawPass(pairFramebuffer_[write].typedName(), target.width(), target.height(), stepProgram_, PhysicsStepSlots(),
             stepTex, *ctx.quad,
             [&](const ffglex::GlProgram& p) { SetPhysicsUniforms(p, ctx, inertia, warm); });
    ++prePassSteps_;
  } else {
    const ffglex::TextureName tex[] = {ctx.maskField, physics_[newest_].texture(), springVelocity_[newest_].texture()};
    DrawPass(pairFramebuffer_[write].typedName(), target.width(), target.height(), program_, PhysicsSlots(), tex,
             *ctx.quad, [&](const ffglex::GlProgram& p) { SetPhysicsUniforms(p, ctx, inertia, warm); });
  }
  // Flipped only after the draws: until here newest_ names the pair being sampled, and sampling a
  // texture that is also being written is undefined in GL.
  newest_ = write;
  DropWarmup(warmup_);
  return Newest();
}

void BodyPhysics::LoadNewestForTesting(const float* physics, const float* springVelocity) {
  for (const auto& [target, texels] : {std::make_pair(&physics_[newest_], physics),
                                       std::make_pair(&springVelocity_[newest_], springVelocity)}) {
    ffglex::TextureSetupBinding bind(target->texture());
    // With a pixel unpack buffer bound, GL would take texels as an offset into that buffer, so
    // this object has to live across the upload. Each array must hold width x height x 4 floats.
    const ffglex::UnpackBufferAside aside;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target->width(), target->height(), GL_RGBA, GL_FLOAT, texels);
  }
}

void BodyPhysics::Release() {
  program_.Release();
  stepProgram_.Release();
  signalProgram_.Release();
  ReleasePrePassTargets();
  ReleasePairFramebuffers();
  for (int i = 0; i < 2; ++i) {
    physics_[i].Release();
    springVelocity_[i].Release();
  }
  newest_ = 0;
  // Zero is enough here because MakeTargets sets the counter to 2 before Run can draw again.
  warmup_ = 0;
}

void BodyPhysics::Warm(const ffglex::ScreenQuad& quad) const {
  ffglex::ProgramBuilder::WarmNow(program_, ffglex::SlotShape(PhysicsSlots(), GL_RGBA16F), quad);
  // The signal program is warmed with the 32-bit format of signal_, its output 0; the other two
  // write 16-bit pairs.
  ffglex::ProgramBuilder::WarmNow(signalProgram_, ffglex::SlotShape(PhysicsSignalSlots(), GL_RGBA32F), quad);
  ffglex::ProgramBuilder::WarmNow(stepProgram_, ffglex::SlotShape(PhysicsStepSlots(), GL_RGBA16F), quad);
}

}  // namespace zyk

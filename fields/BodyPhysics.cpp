#include "fields/BodyPhysics.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "fields/PassDraw.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/PhysicsPrograms.h"

namespace zyk {

bool BodyPhysics::Initialise() {
  if (override_) return program_.Compile(kAuxiliaryVS, override_);
  return program_.Compile(kAuxiliaryVS, kPhysicsFS) && interiorProgram_.Compile(kAuxiliaryVS, kPhysicsInteriorFS) &&
         signalProgram_.Compile(kAuxiliaryVS, kPhysicsSignalFS);
}

bool BodyPhysics::UsesSignalPrePass() const {
  return !override_ && interiorProgram_.IsReady() && signalProgram_.IsReady() && signal_.Exists() &&
         signal_.width > 2 * kBorderTexels && signal_.height > 2 * kBorderTexels;
}

float BodyPhysics::DriveInertia(float inertia) {
  // A host may send values outside the range it was offered; beyond 2 the drive
  // would only pin the spring against its limits.
  return std::isfinite(inertia) ? std::clamp(inertia, 0.0f, 2.0f) : 1.0f;
}

bool BodyPhysics::MakePairFramebuffer(int index) {
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  if (!fbo) return false;
  pairFramebuffer_[index] = fbo;
  GLenum status = 0;
  {
    ffglex::ScopedFBOBinding bind(fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, physics_[index].texture, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_TEXTURE_2D, springVelocity_[index].texture, 0);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, buffers);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  }
  return status == GL_FRAMEBUFFER_COMPLETE;
}

void BodyPhysics::ReleasePairFramebuffers() {
  for (uint32_t& fbo : pairFramebuffer_) {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    fbo = 0;
  }
}

bool BodyPhysics::MakeTargets(int32_t w, int32_t h) {
  ReleasePairFramebuffers();
  for (int i = 0; i < 2; ++i) {
    if (!physics_[i].Make(w, h, GL_RGBA16F) || !springVelocity_[i].Make(w, h, GL_RGBA16F)) return false;
    physics_[i].ClearTransparent();
    springVelocity_[i].ClearTransparent();
  }
  // Without the signal target the pass still runs, all of it direct.
  if (!override_) signal_.Make(w, h, GL_RGBA32F);
  for (int i = 0; i < 2; ++i) {
    if (!MakePairFramebuffer(i)) {
      ReleasePairFramebuffers();
      return false;
    }
  }
  // The body restarts from rest.
  warmup_ = 2;
  return true;
}

namespace {

void SetPhysicsUniforms(const ffglex::GlProgram& p, const FrameContext& ctx, float inertia, float warm) {
  p.SetInt("fieldTex", 0);
  p.SetInt("physTex", 1);
  p.SetInt("physVTex", 2);
  p.SetInt("signalTex", 3);
  p.SetVec2("fieldTexel", ctx.fieldTexelX, ctx.fieldTexelY);
  p.SetFloat("dt", ctx.dt);
  p.SetFloat("warm", warm);
  p.SetFloat("inertia", BodyPhysics::DriveInertia(inertia));
}

// Turns the scissor test on and gives back the test and box it found.
class ScopedScissor {
 public:
  ScopedScissor() {
    enabled_ = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, box_);
    glEnable(GL_SCISSOR_TEST);
  }
  ~ScopedScissor() {
    glScissor(box_[0], box_[1], box_[2], box_[3]);
    if (!enabled_) glDisable(GL_SCISSOR_TEST);
  }
  ScopedScissor(const ScopedScissor&) = delete;
  ScopedScissor& operator=(const ScopedScissor&) = delete;

 private:
  GLboolean enabled_ = GL_FALSE;
  GLint box_[4] = {0, 0, 0, 0};
};

}  // namespace

void BodyPhysics::DrawSplit(int write, const FrameContext& ctx, float inertia) const {
  const RenderTarget& target = physics_[write];
  const int32_t w = target.width, h = target.height, b = kBorderTexels;
  const float warm = WarmFlag(warmup_);
  ScopedScissor scissor;
  {
    const uint32_t tex[] = {ctx.maskField, physics_[newest_].texture, springVelocity_[newest_].texture,
                            signal_.texture};
    glScissor(b, b, w - 2 * b, h - 2 * b);
    DrawPass(pairFramebuffer_[write], w, h, interiorProgram_, tex, *ctx.quad,
             [&](const ffglex::GlProgram& p) { SetPhysicsUniforms(p, ctx, inertia, warm); });
  }
  // Bottom, top, then the left and right between them: each border texel once.
  const int32_t strips[4][4] = {{0, 0, w, b}, {0, h - b, w, b}, {0, b, b, h - 2 * b}, {w - b, b, b, h - 2 * b}};
  const uint32_t tex[] = {ctx.maskField, physics_[newest_].texture, springVelocity_[newest_].texture};
  for (const auto& s : strips) {
    glScissor(s[0], s[1], s[2], s[3]);
    DrawPass(pairFramebuffer_[write], w, h, program_, tex, *ctx.quad,
             [&](const ffglex::GlProgram& p) { SetPhysicsUniforms(p, ctx, inertia, warm); });
  }
}

uint32_t BodyPhysics::Run(const FrameContext& ctx, float inertia) {
  const int write = 1 - newest_;
  if (!program_.IsReady() || !pairFramebuffer_[write]) return Newest();
  if (UsesSignalPrePass()) {
    const uint32_t tex[] = {ctx.maskField, springVelocity_[newest_].texture};
    DrawPass(signal_, signalProgram_, tex, *ctx.quad, [&](const ffglex::GlProgram& p) {
      p.SetInt("fieldTex", 0);
      p.SetInt("physVTex", 1);
      p.SetVec2("fieldTexel", ctx.fieldTexelX, ctx.fieldTexelY);
    });
    DrawSplit(write, ctx, inertia);
  } else {
    const RenderTarget& target = physics_[write];
    const uint32_t tex[] = {ctx.maskField, physics_[newest_].texture, springVelocity_[newest_].texture};
    const float warm = WarmFlag(warmup_);
    DrawPass(pairFramebuffer_[write], target.width, target.height, program_, tex, *ctx.quad,
             [&](const ffglex::GlProgram& p) { SetPhysicsUniforms(p, ctx, inertia, warm); });
  }
  newest_ = write;
  DropWarmup(warmup_);
  return Newest();
}

void BodyPhysics::Release() {
  program_.Release();
  interiorProgram_.Release();
  signalProgram_.Release();
  signal_.Release();
  ReleasePairFramebuffers();
  for (int i = 0; i < 2; ++i) {
    physics_[i].Release();
    springVelocity_[i].Release();
  }
  newest_ = 0;
  warmup_ = 0;
}

}  // namespace zyk

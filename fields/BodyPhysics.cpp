#include "fields/BodyPhysics.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "fields/PassDraw.h"
#include "framework/shaders/AuxiliaryVertex.h"
#include "framework/shaders/PhysicsPrograms.h"

namespace zyk {

bool BodyPhysics::Initialise() { return program_.Compile(kAuxiliaryVS, override_ ? override_ : kPhysicsFS); }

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

uint32_t BodyPhysics::Run(const FrameContext& ctx, float inertia) {
  const int write = 1 - newest_;
  if (!program_.IsReady() || !pairFramebuffer_[write]) return Newest();
  const uint32_t tex[] = {ctx.maskField, physics_[newest_].texture, springVelocity_[newest_].texture};
  const RenderTarget& target = physics_[write];
  DrawPass(pairFramebuffer_[write], target.width, target.height, program_, tex, *ctx.quad,
           [&](const ffglex::GlProgram& p) {
             p.SetInt("fieldTex", 0);
             p.SetInt("physTex", 1);
             p.SetInt("physVTex", 2);
             p.SetVec2("fieldTexel", ctx.fieldTexelX, ctx.fieldTexelY);
             p.SetFloat("dt", ctx.dt);
             p.SetFloat("warm", WarmFlag(warmup_));
             p.SetFloat("inertia", DriveInertia(inertia));
           });
  newest_ = write;
  DropWarmup(warmup_);
  return Newest();
}

void BodyPhysics::Release() {
  program_.Release();
  ReleasePairFramebuffers();
  for (int i = 0; i < 2; ++i) {
    physics_[i].Release();
    springVelocity_[i].Release();
  }
  newest_ = 0;
  warmup_ = 0;
}

}  // namespace zyk

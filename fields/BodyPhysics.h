// Body physics on the field grid: the body's velocity from optical flow on the
// mask and luma, and an inertial spring that swings against its acceleration.
// Owns the physics and spring-velocity pairs (one shared index), a framebuffer
// per index that writes both targets of that index in one draw, and the program.
#pragma once

#include <cstdint>

#include "ffgl/GlShader.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class BodyPhysics {
 public:
  bool Initialise();
  // Makes both pairs at w x h, cleared to zero, and restarts the warm-up.
  bool MakeTargets(int32_t w, int32_t h);
  // One step from the previous frame's targets; returns the new physField.
  uint32_t Run(const FrameContext& ctx, float inertia);
  void Release();
  uint32_t Newest() const { return physics_[newest_].texture; }

  // The spring's drive: Inertia within its range 0..2, 1 when not a number.
  static float DriveInertia(float inertia);

  // Test seam: a fragment text to compile instead of the real one.
  void OverrideFragmentForTesting(const char* text) { override_ = text; }

 private:
  bool MakePairFramebuffer(int index);
  void ReleasePairFramebuffers();

  ffglex::GlProgram program_;
  RenderTarget physics_[2], springVelocity_[2];
  // Index i draws into physics_[i] (attachment 0) and springVelocity_[i] (attachment 1).
  uint32_t pairFramebuffer_[2] = {0, 0};
  int newest_ = 0;
  int warmup_ = 0;
  const char* override_ = nullptr;
};

}  // namespace zyk

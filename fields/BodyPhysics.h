// Body physics on the field grid: the body's velocity from optical flow on the
// mask and luma, and an inertial spring that swings against its acceleration.
// Owns the physics and spring-velocity pairs (one shared index) and the program.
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
  // Both stages from the previous frame's targets; returns the new physField.
  uint32_t Run(const FrameContext& ctx, float inertia);
  void Release();
  uint32_t Newest() const { return physics_[newest_].texture; }

 private:
  ffglex::GlProgram program_;
  RenderTarget physics_[2], springVelocity_[2];
  int newest_ = 0;
  int warmup_ = 0;
};

}  // namespace zyk

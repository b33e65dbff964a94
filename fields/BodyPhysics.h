// Body physics on the field grid: the body's velocity from optical flow on the
// mask and luma, and an inertial spring that swings against its acceleration.
// Owns the physics and spring-velocity pairs (one shared index), a framebuffer
// per index that writes both targets of that index in one draw, the pre-pass
// targets that the step reads (signal and spread), and the programs.
#pragma once

#include "ffgl/ScreenQuad.h"
#include <cstdint>

#include "ffgl/GlObject.h"
#include "ffgl/GlShader.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class BodyPhysics {
 public:
  bool Initialise();
  // The first draw of its programs, at GL initialisation.
  void Warm(const ffglex::ScreenQuad& quad) const;
  // Makes both pairs at w x h, cleared to zero, and restarts the warm-up; the
  // pre-pass targets are made by the next step.
  bool MakeTargets(int32_t w, int32_t h);
  // One step from the previous frame's targets; returns the new physField.
  ffglex::TextureName Run(const FrameContext& ctx, float inertia);
  void Release();
  ffglex::TextureName Newest() const { return physics_[newest_].texture(); }
  ffglex::TextureName NewestSpringVelocity() const { return springVelocity_[newest_].texture(); }
  // Steps that read the pre-pass targets, made and drawn in that step; a test
  // that compares the two ways needs to know the fast one ran.
  uint32_t PrePassSteps() const { return prePassSteps_; }

  // The spring's drive: Inertia within its range 0..2, 1 when not a number.
  static float DriveInertia(float inertia);

  // Test seam: replaces the newest physics and spring-velocity fields with the
  // given RGBA float texels (row 0 at the bottom, at the size of the targets),
  // so that two instances can step from the same state.
  void LoadNewestForTesting(const float* physics, const float* springVelocity);

  // Test seam: a fragment text to compile instead of the real ones; it is drawn
  // over the whole grid in one draw, without the signal pre-pass.
  void OverrideFragmentForTesting(const char* text) { override_ = text; }

  // The pre-pass targets extend the grid by this many texels on every side,
  // holding what the edge clamp makes of reads beyond the grid (see the signal
  // program); one suffices, as every texel further out would hold the same.
  // The signal and step programs are written for exactly one.
  static constexpr int32_t kPrePassMargin = 1;

 private:
  bool MakePairFramebuffer(int index);
  void ReleasePairFramebuffers();
  bool MakePrePassTargets(int32_t w, int32_t h);
  void ReleasePrePassTargets();
  bool UsesSignalPrePass() const;

  ffglex::GlProgram program_;        // every read from the fields; used when the pre-pass targets are missing
  ffglex::GlProgram signalProgram_;  // writes the pre-pass targets
  ffglex::GlProgram stepProgram_;    // the physics reading the pre-pass targets
  RenderTarget signal_;  // 32-bit float: (signal, its x and y differences, previous signal)
  RenderTarget spread_;  // what the neighbour spread reads: (soft mask, body velocity, 0), as stored
  ffglex::FramebufferObject prePassFramebuffer_;  // writes signal_ (output 0) and spread_ (output 1)
  RenderTarget physics_[2], springVelocity_[2];
  // Index i draws into physics_[i] (attachment 0) and springVelocity_[i] (attachment 1).
  ffglex::FramebufferObject pairFramebuffer_[2];
  int newest_ = 0;
  int warmup_ = 0;
  uint32_t prePassSteps_ = 0;
  const char* override_ = nullptr;
};

}  // namespace zyk

// The motion field on the field grid: raw luma change against the previous
// frame, and a trail that spreads and fades at a frame-rate-independent rate.
#pragma once

#include "ffgl/ScreenQuad.h"
#include <cstdint>

#include "ffgl/GlShader.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class MotionField {
 public:
  bool Initialise();
  // The first draw of its programs, at GL initialisation.
  void Warm(const ffglex::ScreenQuad& quad) const;
  // Makes the pair at w x h, cleared, and restarts the warm-up.
  bool MakeTargets(int32_t w, int32_t h);
  ffglex::TextureName Run(const FrameContext& ctx);
  void Release();
  ffglex::TextureName Newest() const { return pair_[newest_].texture(); }

  // decay = clamp(Motion_Decay, 0, 0.999)^(60 dt_prev), in double precision.
  static float Decay(float motionDecay, float dtPrev);

 private:
  ffglex::GlProgram program_;
  RenderTarget pair_[2];
  int newest_ = 0;
  int warmup_ = 2;
};

}  // namespace zyk

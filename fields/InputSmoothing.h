// Edge smoothing of the input: a temporally smoothed copy of the host's picture
// at input resolution, which then stands in for the host's texture for the rest
// of the frame. It also carries the motion reveal, which compares consecutive
// copies.
#pragma once

#include <cstdint>

#include "ffgl/GlShader.h"
#include "fields/MotionReveal.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class InputSmoothing {
 public:
  bool Initialise();
  // Decides, makes the pair when needed and runs the smoothing and the reveal.
  // Returns the smoothed copy, or 0 when the host's texture stays the input.
  uint32_t Run(const FrameContext& ctx, float aminEdge, MotionReveal& reveal);
  void Release();

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  ffglex::GlProgram program_;
  RenderTarget pair_[2];
  int newest_ = 0;
  int32_t width_ = 0, height_ = 0;
  int warmup_ = 2;
  bool ranBefore_ = false, revealRanBefore_ = false;
};

}  // namespace zyk

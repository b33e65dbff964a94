// Edge smoothing of the input: a temporally smoothed copy of the host's picture
// at input resolution, which then stands in for the host's texture for the rest
// of the frame. The motion reveal compares consecutive copies; what it needs of
// them comes back from each run.
#pragma once

#include "ffgl/ScreenQuad.h"
#include <cstdint>

#include "ffgl/GlShader.h"
#include "ffgl/ProgramBuilder.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

// One run's result, and what it means for the reveal that follows the copies.
struct SmoothedInput {
  ffglex::TextureName texture;   // this frame's copy; empty when the host's texture stays the input
  ffglex::TextureName previous;  // the copy before it
  int32_t width = 0, height = 0;
  int warmup = 0;                // the smoothing's counter as this run left it
  bool restartReveal = false;    // the copies' history starts over, so the reveal's does
  bool revealTargetsGo = false;  // the pair was made anew: the reveal's targets at the old size go
};

class InputSmoothing {
 public:
  bool Initialise();
  // The first draw of its programs, at GL initialisation.
  // host: the host input's format and allocation size, as learned so far.
  void Warm(const ffglex::ScreenQuad& quad, const ffglex::HostFormats& host) const;
  // Decides, makes the pair when needed and runs the smoothing (ctx.revealOn
  // keeps it running for the reveal).
  SmoothedInput Run(const FrameContext& ctx, float aminEdge);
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

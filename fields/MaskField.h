// The mask field: the subject's mask, its soft and wide blurs and the luma on
// the 480-wide field grid, smoothed in time. Owns the build, blur scratch and
// field history targets and the three programs that fill them.
#pragma once

#include "ffgl/ScreenQuad.h"
#include <cstdint>

#include "ffgl/GlShader.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class MaskField {
 public:
  // Each program at its own place in GL initialisation's order.
  bool InitialiseBuild();
  bool InitialiseBlur();
  // Compiles field smoothing (later in GL initialisation's order).
  bool InitialiseSmoothing();
  // The first draw of its programs, at GL initialisation.
  void Warm(const ffglex::ScreenQuad& quad) const;
  // Makes the grid targets at w x h; restarts the warm-up.
  bool MakeTargets(int32_t w, int32_t h);
  bool TargetsExist() const { return build_.Exists() && blurScratch_.Exists(); }
  // Build, two blurs, smoothing; returns the new maskField texture.
  ffglex::TextureName Run(const FrameContext& ctx, float aminEdge);
  void Release();

  ffglex::TextureName Newest() const { return history_[newest_].texture(); }

 private:
  ffglex::GlProgram buildProgram_, blurProgram_, smoothProgram_;
  RenderTarget build_, blurScratch_, history_[2];
  int newest_ = 0;
  int warmup_ = 2;
};

}  // namespace zyk

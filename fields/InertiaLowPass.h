// The once-per-frame low-pass of the spring displacement on the field grid, used
// by the main wrapper instead of its own nine taps per pixel on large outputs.
#pragma once

#include "ffgl/ScreenQuad.h"
#include <cstdint>

#include "ffgl/GlShader.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class InertiaLowPass {
 public:
  bool Initialise();
  // The first draw of its programs, at GL initialisation.
  void Warm(const ffglex::ScreenQuad& quad) const;
  bool MakeTarget(int32_t w, int32_t h);
  bool TargetExists() const { return target_.Exists(); }
  // Returns the inertiaField texture; empty when the pass cannot run.
  ffglex::TextureName Run(const FrameContext& ctx, ffglex::TextureName physField);
  void Release();

  // Picture height over width of the frame's viewport, the width at least 1.
  static float AspectYX(const FrameContext& ctx);

  // Test seam: a fragment text to compile instead of the real one.
  void OverrideFragmentForTesting(const char* text) { override_ = text; }

 private:
  ffglex::GlProgram program_;
  RenderTarget target_;
  const char* override_ = nullptr;
};

}  // namespace zyk

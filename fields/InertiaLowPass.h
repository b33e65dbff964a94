// The once-per-frame low-pass of the spring displacement on the field grid, used
// by the main wrapper instead of its own nine taps per pixel on large outputs.
#pragma once

#include <cstdint>

#include "ffgl/GlShader.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class InertiaLowPass {
 public:
  bool Initialise();
  bool MakeTarget(int32_t w, int32_t h);
  bool TargetExists() const { return target_.Exists(); }
  // Returns the inertiaField texture.
  uint32_t Run(const FrameContext& ctx, uint32_t physField);
  void Release();

 private:
  ffglex::GlProgram program_;
  RenderTarget target_;
};

}  // namespace zyk

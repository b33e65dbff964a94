// The pre-pass for effects that ask for it: the smooth, expensive part of the
// effect drawn into a smaller target that the state passes and the main pass
// then sample as preTex.
#pragma once

#include "ffgl/ScreenQuad.h"
#include <string>

#include "ffgl/GlShader.h"
#include "ffgl/ProgramBuilder.h"
#include "pipeline/FrameContext.h"
#include "pipeline/FrameHooks.h"
#include "pipeline/FrameSamplers.h"
#include "pipeline/MemorySettings.h"
#include "pipeline/MemorySizes.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class PrePass {
 public:
  // kitFragment: the pre-pass text with the kit's prelude in front.
  bool Initialise(const std::string& kitFragment);
  // The first draw of its programs, at GL initialisation.
  // host: what the host's input texture is, read unsmoothed.
  void Warm(const ffglex::ScreenQuad& quad, const MemorySettings& settings, const SamplerSwitches& switches,
            const ffglex::HostFormats& host) const;
  // Draws the pre target and names it in ctx (preTex 0 when it cannot be made).
  // The hooks send the kit's standard and parameter uniforms.
  void Run(FrameContext& ctx, const MemorySettings& settings, const FrameHooks& hooks,
           const SamplerSwitches& switches);
  void Release();

 private:
  ffglex::GlProgram program_;
  RenderTarget target_;
  Size2 size_;
};

}  // namespace zyk

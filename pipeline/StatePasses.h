// The feedback state for effects that ask for it: a pair of targets the
// effect's state program reads from and writes to alternately, one or more
// times a frame; the main pass then reads the newest as stateTex.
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
#include "pipeline/StateClock.h"

namespace zyk {

class StatePasses {
 public:
  // kitFragment: the state-pass text with the kit's prelude in front.
  bool Initialise(const std::string& kitFragment);
  // The first draw of its programs, at GL initialisation.
  // hostInputFormat: the host's input texture's, read unsmoothed.
  void Warm(const ffglex::ScreenQuad& quad, const SamplerSwitches& switches, const ffglex::HostFormats& host) const;
  // Runs the iterations and names the newest target in ctx (stateTex 0 when the
  // pair cannot be made). The hooks send the kit's standard and parameter uniforms.
  void Run(FrameContext& ctx, const MemorySettings& settings, const FrameHooks& hooks,
           const SamplerSwitches& switches);
  void Release();

 private:
  // True when the pair was (re)made this frame.
  bool EnsurePair(Size2 size);
  void NameNewest(FrameContext& ctx) const;

  ffglex::GlProgram program_;
  RenderTarget pair_[2];
  int newest_ = 0;
  Size2 size_;
  StateClock clock_;
};

}  // namespace zyk

// The main pass: the effect's own program over the full-screen quad, with the
// framework samplers on their fixed units, into the host's framebuffer or the
// target the frame chose for it.
#pragma once

#include <cstdint>

#include "pipeline/FrameContext.h"
#include "pipeline/FrameHooks.h"
#include "pipeline/FrameSamplers.h"
#include "pipeline/RenderTarget.h"

namespace ffglex {
class GlProgram;
}

namespace zyk {

// The switches the main pass and the choice of its program depend on.
struct MainPassSwitches {
  SamplerSwitches samplers;
  bool brand = false;
  bool studio3D = false;    // the main wrapper carries the Studio 3D block
  bool volumeGate = false;  // the effect gates its volume look on one parameter
};

// The wrapper blocks this frame's parameters switch off (MainProgramSkip bits).
// A block is left out only when the wrapper's own test on the value the kit
// sends would skip it; for an absent value the block stays and the program
// decides on the GPU, so a copy never draws other pixels than the full program.
uint32_t MainProgramSkips(const FrameParams& params, const MainPassSwitches& switches);

// Draws with `program`, which the caller chose: the kit bound the full program
// and sent it its uniforms, but a copy needs them sent (isCopy). Into target
// (cleared first, at the render size) or, without one, into the host's
// framebuffer at its viewport.
void DrawMainPass(const FrameContext& ctx, const ffglex::GlProgram& program, bool isCopy,
                  const MainPassSwitches& switches, FrameHooks& hooks, const RenderTarget* target);

}  // namespace zyk

// The debris layer: pieces that break off the moving subject, simulated and
// drawn on the GPU over the effect picture. The main pass draws into the debris
// effect target; Run then simulates, captures the atlas and composites into the
// host's framebuffer.
#pragma once

#include <cstdint>

#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class DebrisSystem {
 public:
  // Makes what a debris frame at rw x rh needs; false when debris cannot run.
  bool Prepare(int32_t rw, int32_t rh) { return false; }
  const RenderTarget* EffectTarget() const { return nullptr; }
  // Simulation, atlas and composite into the framebuffer bound at the saved viewport.
  void Run(const FrameContext& ctx) {}
  void Release() {}
};

}  // namespace zyk

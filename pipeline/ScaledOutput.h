// Render scale's half of the frame: the shared scaled target the main pass
// draws into, and the blit that stretches it to the host's viewport.
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/PendingProgram.h"
#include "pipeline/FrameContext.h"
#include "pipeline/TargetPool.h"

namespace zyk {

class ScaledOutput {
 public:
  // Blit program on first need, then the pool target at rw x rh; false while
  // the program compiles (the main pass then draws direct at full size).
  bool Acquire(int32_t rw, int32_t rh);
  // Starts the blit program's compile ahead of its first need.
  void StartProgram();
  // Moves a started program on without needing it (never blocks).
  void PollProgram() { program_.Poll(); }
  void NotInUse() { width_ = height_ = 0; }
  const RenderTarget* Target() const { return ref_.Target(); }
  // Draws the scaled target into the bound framebuffer at the current viewport.
  void DrawBlit(const FrameContext& ctx) const;
  void Release();

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void OverrideFragmentForTesting(std::string text) { override_ = std::move(text); }

 private:
  ffglex::PendingProgram program_;
  std::string override_;
  PoolReference ref_;
  int32_t width_ = 0, height_ = 0;
};

}  // namespace zyk

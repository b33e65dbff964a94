// Render scale's half of the frame: the shared scaled target the main pass
// draws into, and the blit that stretches it to the host's viewport.
#pragma once

#include <cstdint>
#include <string>

#include "ffgl/ProgramBuilder.h"
#include "pipeline/FrameContext.h"
#include "pipeline/TargetPool.h"

namespace zyk {

class ScaledOutput {
 public:
  explicit ScaledOutput(ffglex::ProgramBuilder& builder) : builder_(builder) {}
  ScaledOutput(const ScaledOutput&) = delete;
  ScaledOutput& operator=(const ScaledOutput&) = delete;

  // Blit program on first need, then the pool target at rw x rh; false while
  // the program builds.
  bool Acquire(int32_t rw, int32_t rh);
  // Starts the blit program's build ahead of its first need.
  void StartProgram();
  // Starts the blit program if needed; true once it may draw. Until then the
  // main pass draws direct at full size: the blit's picture at the output's
  // own resolution.
  bool BlitReady();
  void NotInUse() { width_ = height_ = 0; }
  const RenderTarget* Target() const { return ref_.Target(); }
  // Draws the scaled target into the host's framebuffer at the host's viewport.
  void DrawBlit(const FrameContext& ctx) const;
  void Release();

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void OverrideFragmentForTesting(std::string text) { override_ = std::move(text); }
  // Test seam: the blit counts as still building while held.
  void HoldForTesting(bool on) { held_ = on; }

 private:
  ffglex::ProgramBuilder& builder_;
  std::string override_;
  bool held_ = false;
  PoolReference ref_;
  int32_t width_ = 0, height_ = 0;
};

}  // namespace zyk

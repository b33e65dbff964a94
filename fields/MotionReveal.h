// The motion reveal at input resolution: counts changed pixels between this
// frame's and the previous smoothed input copy, with a soft fading trail. Two
// passes: one marks each changed texel once, the other counts the marks of
// each 3 x 3 block and refreshes the trail. Its programs come from the
// instance's program builder. While they build, the targets are made all the
// same and hold what a reveal without motion history holds (no trail), so the
// frame shows the reveal's own start rather than the full effect; a failed
// build disables the reveal until GL is initialised again (no targets: the
// wrapper then shows the effect everywhere).
#pragma once

#include <cstdint>

#include "ffgl/ProgramBuilder.h"
#include "pipeline/FrameContext.h"
#include "pipeline/RenderTarget.h"

namespace zyk {

class MotionReveal {
 public:
  explicit MotionReveal(ffglex::ProgramBuilder& builder) : builder_(builder) {}
  MotionReveal(const MotionReveal&) = delete;
  MotionReveal& operator=(const MotionReveal&) = delete;

  // Programs on first need, targets at w x h when missing; false when the
  // reveal cannot run (also while its programs build).
  bool Prepare(int32_t w, int32_t h);
  // cur: this frame's smoothed copy; prev: the previous one. inputWarmup: the
  // input smoothing counter as this frame's pass left it.
  void Run(const FrameContext& ctx, ffglex::TextureName cur, ffglex::TextureName prev, int inputWarmup);
  // Starts both programs' builds ahead of their first need.
  void StartProgram();
  void ReleaseTargets();
  void Release();
  void RestartWarmup() { warmup_ = 2; }

  // The newest reveal target's texture, empty when there is none.
  ffglex::TextureName Newest() const { return targets_[newest_].texture(); }
  bool Failed() const;
  // How many frames the change marks were made and counted (for the tests'
  // proof that the two-pass reveal drew the frame).
  int ChangePasses() const { return changePasses_; }
  // Test seam: a fragment text to compile instead of the counting program's.
  void OverrideFragmentForTesting(const char* text) { override_ = text; }
  // Test seam: frames from now on draw as while the programs build (on).
  void HoldForTesting(bool on) { held_ = on; }

 private:
  ffglex::ProgramBuilder& builder_;
  const char* override_ = nullptr;
  RenderTarget targets_[2];
  RenderTarget change_;  // 1 where the texel changed this frame, one channel
  int changePasses_ = 0;
  int newest_ = 0;
  int warmup_ = 2;
  bool held_ = false;
};

}  // namespace zyk

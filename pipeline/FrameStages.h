// The frame's stages in the order the frame runs them. The timer slots between
// them, the pass-time line on standard error, the benchmark build's stage sums
// and the benchmark's columns all count and name the stages from this table.
#pragma once

namespace zyk {

enum FrameStage : int {
  kStageStab = 0,  // input smoothing and stabilisation
  kStageFields,    // mask, motion and physics fields
  kStageHistory,   // past input frames
  kStagePre,       // the effect's pre-pass
  kStageState,     // the effect's feedback state
  kStageMain,      // the main program
  kStageBlit,      // the copy to the host's output
  kStageDebris,    // the debris simulation and composite
  kFrameStageCount
};

// Short names, as the pass-time line and the benchmark print them.
inline constexpr const char* kFrameStageNames[kFrameStageCount] = {"stab",  "fields", "hist", "pre",
                                                                   "state", "main",   "blit", "debris"};

}  // namespace zyk

// GPU time per pass group, for measuring on a live host: when FX_PASS_TIMES is
// in the environment at library load, each of the frame's eight timer slots
// runs a GL_TIME_ELAPSED query and every 30 frames one line of averages goes to
// standard error. Process-wide and unlocked: instances render one after another
// on the host's thread. Off, each call costs one flag test.
#pragma once

#include "pipeline/FrameStages.h"

namespace zyk {

// Ends the running slot's query and begins slot's (a FrameStage).
void PassTimerSwitch(int slot);
// Ends the running query, waits for this frame's results, writes the line every 30 frames.
void PassTimeReport();

// Ends a running query of a frame that stops early (a throw), without a report:
// the host's own timer queries must find none running. Does nothing after a report.
void PassTimerAbandonFrame();

// Test seam: pass timing as if FX_PASS_TIMES had been set (or not) at load.
void EnablePassTimingForTesting(bool on);

}  // namespace zyk

// The knob sweep: one instance on a moving picture, the knobs a performer
// turns live turned one at a time, and the cost of the frames right after each
// turn against a steady frame. A frame that waits for the shader compiler
// shows up here as a turn many times the steady median.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ffgl/FFGLTypes.h"
#include "host/PluginHost.h"

namespace zbench {

struct SweepResult {
  std::string label;
  double worstMs = 0;  // the worst frame from the turn to the next
};

struct SweepOptions {
  int turnEvery = 12;  // frames between turns
  int framesAfter = 3;  // frames after a turn left out of the steady median
};

// Draws one frame (frame index f) of the instance and returns its
// milliseconds, or a negative number when the frame failed.
using TimedFrame = std::function<double(FFInstanceID, int f)>;

// Runs the sweep on a new instance at w x h and prints the table; false when
// the plug-in failed to instantiate, a setting was not found or a frame failed.
bool RunKnobSweep(const zhost::PluginLibrary& lib, int w, int h, const SweepOptions& options,
                  const TimedFrame& frame);

}  // namespace zbench

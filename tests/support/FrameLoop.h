// A host's frame loop without a test framework, for child processes and the
// Windows probe: one instance, an input picture, frames 1/60 s of host time
// apart, and the host's GL state checked after every frame.
#pragma once

#include <string>

#include "host/PluginHost.h"

namespace ztest {

struct FrameLoopResult {
  int frames = 0;
  std::string problem;  // empty when every frame succeeded and left the host's state alone
};

// Instantiates the plug-in at width x height in the current GL context, renders
// until at least `frames` frames have run and `seconds` of steady time have
// passed, then de-instantiates. Everything it made is gone afterwards.
FrameLoopResult RunFrameLoop(const zhost::PluginLibrary& lib, int width, int height, int frames, double seconds);

}  // namespace ztest

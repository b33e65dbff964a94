// The effect clock: the time and deltaTime the shaders see, advanced once per
// processed frame, either from the wall clock or (FX_DEMO_CLOCK) from host time.
#pragma once

#include <cstdint>

namespace zyk {

struct EffectClock {
  // Frames since the instance was made; unsigned so that a long show wraps
  // instead of overflowing.
  uint32_t frame = 0;
  int64_t startNs = 0;   // wall clock when the instance was made
  double hostTime = 0.0;  // last time the host sent
  float time = 0.0f;
  float deltaTime = 0.0f;
  float previousTime = 0.0f;

  // One step at the start of a processed frame; nowNs is the wall clock.
  void Step(bool deterministic, int64_t nowNs);
  // The shaders' int `frame`: the count modulo 2^31, so it runs 0..2^31-1 and
  // then starts again at 0 rather than turning negative.
  int32_t FrameUniform() const { return static_cast<int32_t>(frame & 0x7fffffffu); }
};

// Monotonic nanoseconds.
int64_t WallClockNs();

// Whether FX_DEMO_CLOCK existed the first time this was asked in the process.
bool DeterministicClockEnabled();

}  // namespace zyk

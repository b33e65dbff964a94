#include "ffgl/EffectClock.h"

#include <chrono>
#include <cmath>
#include <cstdlib>

namespace zyk {

void EffectClock::Step(bool deterministic, int64_t nowNs) {
  ++frame;
  if (deterministic) {
    // Wraps every 4096 s so float seconds keep their precision in long shows.
    const float t = static_cast<float>(std::fmod(hostTime, 4096.0));
    float d = t - previousTime;
    if (d > 0.25f)
      d = 0.25f;
    else if (!(d > 0.0f))
      d = 0.0f;  // also NaN
    time = t;
    deltaTime = d;
    previousTime = t;
  } else {
    const float e = static_cast<float>(nowNs - startNs) / 1e6f / 1000.0f;
    deltaTime = e - previousTime;
    time = e;
    previousTime = e;
  }
}

int64_t WallClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool DeterministicClockEnabled() {
  // Read once: hosts call from one render thread, so no lock is needed.
  static bool asked = false;
  static bool enabled = false;
  if (!asked) {
    enabled = std::getenv("FX_DEMO_CLOCK") != nullptr;
    asked = true;
  }
  return enabled;
}

}  // namespace zyk

#include "framework/BeatCounter.h"

#include <algorithm>
#include <cmath>

namespace zyk {

void BeatCounter::Step(float bpm, float barPhase, double seconds) {
  if (std::isfinite(bpm) && bpm > 0.0f) bpm_ = bpm;
  if (!std::isfinite(barPhase)) {
    RunOn(seconds);
    return;
  }
  double p = std::clamp(static_cast<double>(barPhase), 0.0, 1.0);
  if (p >= 1.0) p = 0.0;
  if (!seenPhase_) {
    // The first phase is where the count starts.
    seenPhase_ = true;
    lastHostPhase_ = p;
    phase_ = p;
    return;
  }
  if (p == lastHostPhase_) {
    RunOn(seconds);
    return;
  }
  lastHostPhase_ = p;
  // The move to the host's phase, taken the short way round the bar.
  double move = p - phase_;
  if (move <= -0.5)
    move += 1.0;
  else if (move >= 0.5)
    move -= 1.0;
  if (!(move > 0.0)) return;  // behind: held
  // The host's own value, not a sum, so that a phase on a beat gives a whole beat.
  if (p < phase_) bars_ = std::fmod(bars_ + 1.0, kBarsPerCycle);
  phase_ = p;
}

void BeatCounter::RunOn(double seconds) {
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
  phase_ += seconds * bpm_ / 240.0;
  const double whole = std::floor(phase_);
  phase_ -= whole;
  bars_ = std::fmod(bars_ + whole, kBarsPerCycle);
}

}  // namespace zyk

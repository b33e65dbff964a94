#include "framework/BeatCounter.h"

#include <algorithm>
#include <cmath>

namespace zyk {

namespace {

// The host's phase as a float lands a hair either side of a beat; on the beat
// is what it means.
constexpr double kOnTheBeat = 1e-5;

}  // namespace

void BeatCounter::Step(float bpm, float barPhase, double seconds, double hostSeconds) {
  if (std::isfinite(bpm) && bpm > 0.0f) bpm_ = bpm;
  if (!std::isfinite(barPhase)) {
    length_.Observe(-1.0, bpm, hostSeconds);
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
    length_.Observe(-1.0, bpm, hostSeconds);
    return;
  }
  // The host's own move, for the bar's length: a fall by half a bar or more is
  // the next bar, any other fall or a waver no steady run.
  double hostMove = p - lastHostPhase_;
  if (hostMove <= -0.5) hostMove += 1.0;
  if (hostMove >= 1.0 - kWaverAtBarLine) hostMove = -1.0;
  length_.Observe(hostMove, bpm, hostSeconds);

  if (p == lastHostPhase_) {
    RunOn(seconds);
    return;
  }
  lastHostPhase_ = p;
  // The move from the counted phase to the host's.
  const double move = p - phase_;
  if (move <= -0.5) {
    PassBarLines(1.0);
    phase_ = p;
  } else if (move > 0.0 && move < 1.0 - kWaverAtBarLine) {
    // The host's own value, not a sum, so that a phase on a beat gives a whole beat.
    phase_ = p;
  }
  // Otherwise behind: held.
}

double BeatCounter::Beats() const {
  const double inBar = beatsPerBar_ * phase_;
  const double beat = std::round(inBar);
  return barStart_ + (std::fabs(inBar - beat) < kOnTheBeat ? beat : inBar);
}

void BeatCounter::RunOn(double seconds) {
  if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
  phase_ += seconds * bpm_ / 60.0 / beatsPerBar_;
  const double whole = std::floor(phase_);
  phase_ -= whole;
  if (whole >= 1.0) PassBarLines(whole);
}

void BeatCounter::PassBarLines(double bars) {
  const double next = length_.Settled();
  const double beats = std::ceil(beatsPerBar_) + (bars - 1.0) * std::ceil(next);
  barStart_ = std::fmod(barStart_ + beats, kBeatsPerCycle);
  beatsPerBar_ = next;
}

}  // namespace zyk

#include "framework/BarLength.h"

#include <cmath>

namespace zyk {

void BarLength::Observe(double moved, double bpm, double hostSeconds) {
  const double dt = hostSeconds - lastSeconds_;
  const bool timed = seenTime_ && std::isfinite(hostSeconds) && dt > 0.0;
  seenTime_ = std::isfinite(hostSeconds);
  if (seenTime_) lastSeconds_ = hostSeconds;
  const bool goodBpm = std::isfinite(bpm) && bpm > 0.0;
  // A tempo that moves by more than a float's rounding is a tempo change.
  const bool sameBpm = goodBpm && spanSeconds_ > 0.0 && std::fabs(bpm - spanBpm_) <= 1e-4 * spanBpm_;
  if (!timed || !goodBpm || !(moved >= 0.0)) {
    Restart();
    return;
  }
  if (spanSeconds_ > 0.0 && !sameBpm) Restart();
  if (spanSeconds_ == 0.0) spanBpm_ = bpm;
  spanSeconds_ += dt;
  spanBars_ += moved;
  // A span ends on a move: the frames a phase stood for belong with the move that follows them.
  if (spanSeconds_ < kSpanSeconds || moved == 0.0) return;

  const double beats = spanBpm_ / 60.0 * spanSeconds_ / spanBars_;
  spanSeconds_ = spanBars_ = 0.0;
  const double nearest = std::round(2.0 * beats) / 2.0;
  if (!(std::fabs(beats - nearest) <= kTolerance) || nearest < kFewest || nearest > kMost) {
    agreeing_ = 0;
    return;
  }
  if (agreeing_ > 0 && nearest != candidate_) agreeing_ = 0;
  candidate_ = nearest;
  if (++agreeing_ >= kSpansToSettle) settled_ = nearest;
}

}  // namespace zyk

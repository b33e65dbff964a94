/*
 * Turns host times into bounded state steps; Reset stores a negative last time, so the next Step
 * always reports a reset.
 */
#include "pipeline/StateClock.h"

#include <algorithm>

namespace zyk {

bool StateClock::Step(double now, bool targetsRemade) {
  const double d = now - last_;
  if (targetsRemade || last_ < 0.0 || d < 0.0 || d > kLongPause || !(d == d)) {
    dt_ = kResetDt;
    last_ = now;
    return true;
  }
  // A 0.5 s gap is no reset, yet steps only 1/15 s; a repeated time still steps 1/240 s.
  dt_ = std::clamp(static_cast<float>(d), 1.0f / 240.0f, 1.0f / 15.0f);
  last_ = now;
  return false;
}

void StateClock::Reset() {
  last_ = -1.0;
  dt_ = kResetDt;
}

}  // namespace zyk

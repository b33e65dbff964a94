// The state's time step: seconds since the previous state frame, clamped, and
// the decision to start the state from nothing again (first frame, targets
// remade, time running backwards, or a pause of more than a second).
#pragma once

namespace zyk {

class StateClock {
 public:
  static constexpr float kResetDt = 1.0f / 60.0f;
  static constexpr double kLongPause = 1.0;

  // Returns true when the state must be cleared this frame. A frame that
  // resets runs with the reset step of 1/60 s.
  bool Step(double now, bool targetsRemade);
  float Dt() const { return dt_; }
  void Reset();

 private:
  double last_ = -1.0;
  float dt_ = kResetDt;
};

}  // namespace zyk

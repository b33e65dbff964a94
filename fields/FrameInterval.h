// The frame interval: the host-time step between consecutive frames, 1/60 when
// the host's time does not advance, clamped to 1/240..1/15. Measured once per
// frame after the motion pass; earlier passes use the previous frame's value.
#pragma once

namespace zyk {

class FrameInterval {
 public:
  // Measures this frame's interval from the host time now.
  float Update(double now);
  // The last physics time goes back to "never" (grid remade, GL released).
  void Restart() { last_ = -1.0; }
  void Reset() {
    last_ = -1.0;
    dt_ = 1.0f / 60.0f;
  }
  float Current() const { return dt_; }

 private:
  double last_ = -1.0;
  float dt_ = 1.0f / 60.0f;
};

}  // namespace zyk

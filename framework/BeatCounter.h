// The host's beats as a count that only moves forward, for effects whose steps
// follow the music. FFGL hands over a tempo and a bar phase but no time
// signature: four beats to the bar are assumed.
#pragma once

namespace zyk {

class BeatCounter {
 public:
  // The bar count starts again at 0 after this many bars, so that the count
  // keeps a float's precision in long shows (4096 beats, as the demo clock
  // wraps at 4096 seconds). A step number may go back only there.
  static constexpr double kBarsPerCycle = 1024.0;

  // One step per processed frame: the tempo and bar phase the host sent last
  // and the seconds since the previous frame.
  //  - A phase that moves forward is followed; one that falls by half a bar or
  //    more is the next bar; one that falls by less (a restart, a tempo change
  //    mid-bar, a jittery host) is held until the host catches up. A phase more
  //    than half a bar ahead reads as less than half a bar behind, past the
  //    bar line: hosts move by small steps.
  //  - A phase that does not move (a host that sends none, or always the same
  //    one, or a stopped transport), or is not finite, leaves the count to run
  //    on at the tempo.
  //  - A phase outside 0..1 is clamped; 1 is the start of the next bar.
  //  - A tempo of 0 or below, or not finite, is replaced by the last good one
  //    (120 until the host sends one).
  void Step(float bpm, float barPhase, double seconds);

  // Beats since the first frame of the cycle: 4 x (bars counted + phase).
  double Beats() const { return 4.0 * (bars_ + phase_); }
  double Bpm() const { return bpm_; }

 private:
  void RunOn(double seconds);

  double bars_ = 0.0;
  double phase_ = 0.0;
  double bpm_ = 120.0;
  double lastHostPhase_ = 0.0;
  bool seenPhase_ = false;
};

}  // namespace zyk

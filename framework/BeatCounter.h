// The host's beats as a count that only moves forward, for effects whose steps
// follow the music. FFGL hands over a tempo and a bar phase but no time
// signature: the beats to the bar are learnt from how fast the bar phase runs
// against the host's time at the host's tempo (framework/BarLength.h), four
// until that is steady.
#pragma once

#include "framework/BarLength.h"

namespace zyk {

class BeatCounter {
 public:
  // The count is kept modulo 4096 beats (1024 bars of four; the demo clock
  // wraps at 4096 seconds), taken at bar lines, so that it keeps a float's
  // precision in long shows. A step number may go back only there.
  static constexpr double kBarsPerCycle = 1024.0;
  static constexpr double kBeatsPerCycle = 4.0 * kBarsPerCycle;
  // A phase at most this far behind the counted one, past the bar line just
  // counted, is a host that wavers at the bar line, not a jump of nearly a
  // whole bar forward.
  static constexpr double kWaverAtBarLine = 0.125;

  // One step per processed frame: the tempo and bar phase the host sent last,
  // the seconds since the previous frame (effect clock) and the host's time.
  //  - A phase that moves forward is followed at once, however far (a cue, a
  //    seek); one that falls by half a bar or more is the next bar; one that
  //    falls by less (a restart, a tempo change mid-bar, a jittery host) is
  //    held until the host catches up. A phase up to kWaverAtBarLine ahead of
  //    the bar line's far side reads as behind, past the bar line, and is held.
  //  - A phase that does not move (a host that sends none, or always the same
  //    one, or a stopped transport), or is not finite, leaves the count to run
  //    on at the tempo.
  //  - A phase outside 0..1 is clamped; 1 is the start of the next bar.
  //  - A tempo of 0 or below, or not finite, is replaced by the last good one
  //    (120 until the host sends one).
  //  - Every bar counts whole beats: a bar of 3.5 beats has four (its last
  //    one half as long), so the next bar starts on a whole beat as the host's
  //    does. A new length of the bar counts from the next bar line, so the
  //    count never goes back when it is learnt.
  void Step(float bpm, float barPhase, double seconds, double hostSeconds);

  // Beats since the first frame of the cycle.
  double Beats() const;
  double Bpm() const { return bpm_; }
  // The beats in the bar being counted.
  double BeatsPerBar() const { return beatsPerBar_; }

 private:
  void RunOn(double seconds);
  // Whole bars passed: the first at the length in use, the others at the learnt one.
  void PassBarLines(double bars);

  double barStart_ = 0.0;  // beats counted at the current bar's line
  double phase_ = 0.0;
  double beatsPerBar_ = 4.0;
  double bpm_ = 120.0;
  double lastHostPhase_ = 0.0;
  bool seenPhase_ = false;
  BarLength length_;
};

}  // namespace zyk

// Where in the bar a host is at a given time and tempo, as hosts hand it to
// the plug-in with the tempo: the offline renderer and the web page use the
// same arithmetic, so that their frames agree.
#pragma once

#include <cmath>

namespace zhost {

// Bar phase (0..1, four beats to the bar: FFGL sends no time signature) at a host time and tempo.
inline double BarPhase(double seconds, double bpm) {
  const double bars = seconds * bpm / 60.0 / 4.0;
  return bars - std::floor(bars);
}

// A host's transport whose tempo can change: the bars go on from where they
// were at the change, so the phase never jumps. Until the first change the
// phase is BarPhase's to the last bit.
class TempoTrack {
 public:
  explicit TempoTrack(double bpm) : bpm_(bpm) {}
  double Bpm() const { return bpm_; }
  void SetBpm(double seconds, double bpm) {
    startBars_ = Bars(seconds);
    startSeconds_ = seconds;
    bpm_ = bpm;
  }
  // A beat at that time: the bars move to the nearest beat (a tap on the beat).
  void PutBeatAt(double seconds) {
    startBars_ = std::round(Bars(seconds) * 4.0) / 4.0;
    startSeconds_ = seconds;
  }
  double Bars(double seconds) const { return startBars_ + (seconds - startSeconds_) * bpm_ / 60.0 / 4.0; }
  double Phase(double seconds) const {
    const double bars = Bars(seconds);
    return bars - std::floor(bars);
  }

 private:
  double bpm_;
  double startBars_ = 0.0;
  double startSeconds_ = 0.0;
};

}  // namespace zhost

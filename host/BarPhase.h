// Where in the bar a host is at a given time and tempo, as hosts hand it to
// the plug-in with the tempo: the offline renderer and the web page use the
// same arithmetic, so that their frames agree.
#pragma once

#include <cmath>
#include <cstdint>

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

// A host at 60 frames a second with a whole tempo and a bar of a whole or half
// number of beats (3.5: seven eighths counted in quarters), in exact
// arithmetic (ticks of 1/7200 beat), for telling the frames where its beats
// begin to the frame. Its phase is what it sends; its frame k is at
// (firstFrame + k) / 60 seconds.
struct MetreHost {
  int64_t bpm;
  int64_t halfBeats;  // beats to the bar x 2
  int64_t firstFrame = 0;

  double BeatsPerBar() const { return static_cast<double>(halfBeats) / 2.0; }
  double Seconds(int64_t k) const { return static_cast<double>(firstFrame + k) / 60.0; }
  int64_t Bar(int64_t k) const { return Ticks(k) / BarTicks(); }
  int64_t BeatInBar(int64_t k) const { return Ticks(k) % BarTicks() / kBeat; }
  float Phase(int64_t k) const {
    return static_cast<float>(static_cast<double>(Ticks(k) % BarTicks()) / static_cast<double>(BarTicks()));
  }
  // The host's beats from its frame 0 (bar 0's line) up to frame k, every bar
  // beginning on a beat: a bar of 3.5 beats holds four, its last half as long.
  double Beats(int64_t k) const {
    const int64_t perBar = (halfBeats + 1) / 2;
    return static_cast<double>(Bar(k) * perBar * kBeat + Ticks(k) % BarTicks()) / kBeat;
  }
  // The beats that begin after frame k - 1, up to frame k.
  int64_t BeatsBegun(int64_t k) const {
    return static_cast<int64_t>(std::floor(Beats(k))) - static_cast<int64_t>(std::floor(Beats(k - 1)));
  }

 private:
  static constexpr int64_t kBeat = 7200;
  int64_t Ticks(int64_t k) const { return 2 * (firstFrame + k) * bpm; }
  int64_t BarTicks() const { return halfBeats * kBeat / 2; }
};

}  // namespace zhost

// How many beats the host's bar holds, learnt from its bar phase: at a steady
// tempo the phase runs 60 / (bpm x beats to the bar) bars a second of host
// time. Short runs of frames are pooled into spans so that a host's jitter of
// a millisecond or two reads as nothing; a few spans in a row that agree on
// the same whole or half number settle it. Anything that is not a steady run
// (no host time, time standing still or going back, a tempo change, a phase
// that stands, falls or jumps) starts the span and the run of agreeing spans
// again, and leaves the settled number as it was. A phase that stands for a
// frame or two (a host that sends its beat less often than it draws) is pooled
// like any other move.
#pragma once

namespace zyk {

class BarLength {
 public:
  // Host time pooled into one estimate.
  static constexpr double kSpanSeconds = 0.25;
  // Agreeing estimates in a row that settle the length.
  static constexpr int kSpansToSettle = 3;
  // How far an estimate may lie from its whole or half number, in beats.
  static constexpr double kTolerance = 0.05;
  // The lengths a bar may have, in beats.
  static constexpr double kFewest = 1.0, kMost = 16.0;

  // The phase's move since the last frame, in bars (a wrap already taken as
  // the next bar; negative for a fall, a waver or no phase), the host's tempo
  // (not finite or 0 when it sent no good one) and its time of this frame.
  void Observe(double moved, double bpm, double hostSeconds);
  // The settled length; 4 until one is steady.
  double Settled() const { return settled_; }

 private:
  void Restart() {
    spanSeconds_ = spanBars_ = 0.0;
    agreeing_ = 0;
  }

  bool seenTime_ = false;
  double lastSeconds_ = 0.0;
  double spanBpm_ = 0.0;
  double spanSeconds_ = 0.0, spanBars_ = 0.0;
  double candidate_ = 0.0;
  int agreeing_ = 0;
  double settled_ = 4.0;
};

}  // namespace zyk

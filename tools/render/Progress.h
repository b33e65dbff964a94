// Progress of a render: a bar redrawn in place on a terminal, a plain line
// every few frames elsewhere (logs, CI), nothing when quiet.
#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace zrender {

class Progress {
 public:
  enum class Style { kQuiet, kBar, kLines };
  // total may be an estimate (a clip's length); the bar then never claims more than it knows.
  Progress(std::ostream& out, Style style, int total, int linesEvery = 10);
  void FrameDone(int done);
  // Ends the bar's line so later output starts clean.
  void Finish();
  // The text of one update, for the bar and the lines alike.
  static std::string Line(int done, int total, double seconds, bool bar, int barWidth = 24);

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& out_;
  Style style_;
  int total_;
  int every_;
  Clock::time_point start_, lastDraw_;
  bool drawn_ = false;
};

}  // namespace zrender

// Where in the bar a host is at a given time and tempo, as hosts hand it to
// the plug-in with the tempo: the offline renderer and the web page use the
// same arithmetic, so that their frames agree.
#pragma once

#include <cmath>

namespace zhost {

// Bar phase (0..1, four beats to the bar) at a host time and tempo.
inline double BarPhase(double seconds, double bpm) {
  const double bars = seconds * bpm / 60.0 / 4.0;
  return bars - std::floor(bars);
}

}  // namespace zhost

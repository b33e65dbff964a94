// The beat count over a long show: what frames through plugMain cannot reach in seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "framework/BeatCounter.h"

namespace {

TEST(BeatCounter, AHostsBarsCountForwardUntilTheCycleStartsAgain) {
  zyk::BeatCounter c;
  // A host at 128 BPM and 60 frames a second for 1030 bars: 115,875 frames.
  const double bpm = 128.0;
  double previous = -1.0;
  int fallbacks = 0;
  for (long k = 0; k < 115875; ++k) {
    const double bars = k / 60.0 * bpm / 240.0;
    c.Step(static_cast<float>(bpm), static_cast<float>(bars - std::floor(bars)), 1.0 / 60.0);
    const double beats = c.Beats();
    if (beats < previous) {
      ++fallbacks;
      // Only where 1024 bars are complete.
      EXPECT_NEAR(std::floor(bars), zyk::BeatCounter::kBarsPerCycle, 1e-9) << "frame " << k;
      EXPECT_LT(beats, 0.1);
    } else if (k > 0) {
      EXPECT_LT(beats - previous, 0.05) << "frame " << k;
    }
    previous = beats;
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_EQ(fallbacks, 1);
  // After the cycle, the count is the host's bars within it.
  const double bars = 115874 / 60.0 * bpm / 240.0;
  EXPECT_NEAR(c.Beats(), 4.0 * (bars - zyk::BeatCounter::kBarsPerCycle), 1e-4);
}

TEST(BeatCounter, RunningOnStaysOnTheTempoForAnHour) {
  zyk::BeatCounter c;
  for (long k = 0; k < 216000; ++k) {  // an hour at 60 frames a second, no phase from the host
    c.Step(120.0f, 0.0f, 1.0 / 60.0);
  }
  // The first frame starts the count: 215,999 frames of 1/30 beat, the cycle of 4096 beats once.
  EXPECT_NEAR(c.Beats(), 215999.0 / 30.0 - 4096.0, 1e-6);
}

TEST(BeatCounter, AnAbsurdTempoOrIntervalStillGivesACountInTheCycle) {
  const float kMax = std::numeric_limits<float>::max();
  for (double seconds : {1e30, std::numeric_limits<double>::infinity(), -1.0}) {
    zyk::BeatCounter c;
    c.Step(kMax, 0.5f, 0.0);
    c.Step(kMax, 0.5f, seconds);
    EXPECT_TRUE(c.Beats() >= 0.0 && c.Beats() < 4.0 * zyk::BeatCounter::kBarsPerCycle) << c.Beats();
    EXPECT_EQ(c.Bpm(), static_cast<double>(kMax));
  }
}

}  // namespace

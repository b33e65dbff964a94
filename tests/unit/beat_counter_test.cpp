// The beat count over a long show: what frames through plugMain cannot reach in seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/BeatCounter.h"
#include "host/BarPhase.h"

namespace {

TEST(BeatCounter, AHostsBarsCountForwardUntilTheCycleStartsAgain) {
  zyk::BeatCounter c;
  // A host at 128 BPM and 60 frames a second for 1030 bars: 115,875 frames.
  const double bpm = 128.0;
  double previous = -1.0;
  int fallbacks = 0;
  for (long k = 0; k < 115875; ++k) {
    const double bars = k / 60.0 * bpm / 240.0;
    c.Step(static_cast<float>(bpm), static_cast<float>(bars - std::floor(bars)), 1.0 / 60.0, k / 60.0);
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
    c.Step(120.0f, 0.0f, 1.0 / 60.0, k / 60.0);
  }
  // The first frame starts the count: 215,999 frames of 1/30 beat, the cycle of 4096 beats once.
  EXPECT_NEAR(c.Beats(), 215999.0 / 30.0 - 4096.0, 1e-6);
}

TEST(BeatCounter, AnAbsurdTempoOrIntervalStillGivesACountInTheCycle) {
  const float kMax = std::numeric_limits<float>::max();
  for (double seconds : {1e30, std::numeric_limits<double>::infinity(), -1.0}) {
    zyk::BeatCounter c;
    c.Step(kMax, 0.5f, 0.0, 0.0);
    c.Step(kMax, 0.5f, seconds, seconds);
    EXPECT_TRUE(c.Beats() >= 0.0 && c.Beats() < 4.0 * zyk::BeatCounter::kBarsPerCycle) << c.Beats();
    EXPECT_EQ(c.Bpm(), static_cast<double>(kMax));
  }
}


// The rules for a phase that jumps, with the host's time standing still (so
// nothing is learnt and nothing runs on): four beats to the bar.
TEST(BeatCounter, AForwardJumpIsFollowedABackwardOneHeld) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float phase;
    double beats;
    const char* why;
  } frames[] = {{0.125f, 0.5, "the first phase starts the count"},
                {0.25f, 1.0, "forward"},
                {0.1875f, 1.0, "back by 1/16: held"},
                {0.75f, 3.0, "ahead by exactly half a bar: a jump, followed"},
                {0.25f, 5.0, "back by exactly half a bar: the next bar"},
                {0.9375f, 7.75, "ahead by 11/16: a jump, followed"},
                {0.4375f, 9.75, "back by exactly half a bar: the next bar"},
                {0.5625f, 10.25, "forward"},
                {0.0625f, 12.25, "back by exactly half a bar: the next bar"},
                {0.9375f, 12.25, "ahead by 7/8: an eighth behind, past the bar line: held"},
                {0.125f, 12.5, "forward"},
                {0.9375f, 15.75, "ahead by 13/16: a jump, followed"},
                {0.0f, 16.0, "the bar line"},
                {kNaN, 16.0, "not finite: held"},
                {1.0f, 16.0, "the bar line again: no move"}};
  zyk::BeatCounter c;
  for (const auto& f : frames) {
    c.Step(120.0f, f.phase, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(c.Beats(), f.beats) << "phase " << f.phase << ": " << f.why;
  }
  EXPECT_EQ(c.BeatsPerBar(), 4.0);
}

struct MetreCase {
  const char* what;
  zhost::MetreHost host;
  int bars;
};

class Metre : public ::testing::TestWithParam<MetreCase> {};

// From the host's third bar on, Rate 1 (the whole count) steps on exactly the
// frames where a host beat begins and Rate 0.25 on every fourth of them; the
// length of the bar is learnt at a bar line and once.
TEST_P(Metre, StepsLandOnTheHostsBeatsFromTheThirdBar) {
  const MetreCase c = GetParam();
  const zhost::MetreHost& host = c.host;
  zyk::BeatCounter counter;
  const int64_t firstBar = host.Bar(0);
  double previous = -1.0;
  int changes = 0, beatsSinceQuarterStep = -1, quarterSteps = 0;
  for (int64_t k = 0; host.Bar(k) < firstBar + c.bars; ++k) {
    const double before = counter.BeatsPerBar();
    counter.Step(static_cast<float>(host.bpm), host.Phase(k), 1.0 / 60.0, host.Seconds(k));
    const double beats = counter.Beats();
    SCOPED_TRACE(testing::Message() << "frame " << k << ", host bar " << host.Bar(k) - firstBar << " beat "
                                    << host.BeatInBar(k) << ", count " << beats);
    ASSERT_GE(beats, previous) << "stepped back";
    if (counter.BeatsPerBar() != before) {
      ++changes;
      EXPECT_NE(host.Bar(k), host.Bar(k - 1)) << "learnt away from a bar line";
    }
    if (host.Bar(k) >= firstBar + 2) {
      ASSERT_EQ(counter.BeatsPerBar(), host.BeatsPerBar());
      const int64_t begun = host.BeatsBegun(k);
      ASSERT_EQ(std::floor(beats) - std::floor(previous), static_cast<double>(begun)) << "Rate 1";
      const bool quarterStep = std::floor(beats / 4.0) != std::floor(previous / 4.0);
      if (begun) ++beatsSinceQuarterStep;
      if (quarterStep) {
        if (quarterSteps++ > 0) {
          EXPECT_EQ(beatsSinceQuarterStep, 4) << "Rate 0.25";
        }
        beatsSinceQuarterStep = 0;
      }
    }
    previous = beats;
  }
  EXPECT_LE(changes, 1);
  EXPECT_GE(quarterSteps, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Metre,
    ::testing::Values(MetreCase{"three_four_120", {120, 6}, 6}, MetreCase{"seven_four_120", {120, 14}, 5},
                      MetreCase{"seven_eighths_in_quarters_140", {140, 7}, 8}, MetreCase{"four_four_128", {128, 8}, 5},
                      MetreCase{"five_four_174", {174, 10}, 6}, MetreCase{"two_four_90", {90, 4}, 8},
                      MetreCase{"three_four_200", {200, 6}, 8}, MetreCase{"three_four_60", {60, 6}, 4},
                      // The count starts half way through a bar: its third bar is the host's third from there.
                      MetreCase{"three_four_from_mid_bar", {120, 6, 45}, 6}),
    [](const ::testing::TestParamInfo<MetreCase>& info) { return std::string(info.param.what); });

// Hosts whose bar phase runs at no steady rate: the count keeps four beats to
// the bar and never steps back. A host whose clock wavers by a millisecond is
// steady enough.
struct UnsteadyCase {
  const char* what;
  double beatsPerBar;  // of the host's own bar
  double phaseJitter;  // bars, either way, per frame
  double timeJitter;   // seconds, either way, per frame
  double tempoEvery;   // seconds between tempo changes; 0: none
  bool sendsTime;
  double learnt;  // the beats to the bar at the end
  int phaseEvery = 1;  // frames between new phases (the last one sent again between)
};

class Unsteady : public ::testing::TestWithParam<UnsteadyCase> {};

TEST_P(Unsteady, KeepsFourUntilSteadyAndNeverStepsBack) {
  const UnsteadyCase c = GetParam();
  zyk::BeatCounter counter;
  uint32_t seed = 12345u;
  auto noise = [&seed] {  // -1..1
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 23) - 1.0;
  };
  double bars = 0.0, bpm = 120.0, previous = -1.0, phase = 0.0;
  for (int k = 0; k < 60 * 20; ++k) {
    const double t = k / 60.0;
    if (c.tempoEvery > 0.0 && k > 0 && std::fmod(t, c.tempoEvery) < 1.0 / 60.0) bpm = bpm == 120.0 ? 100.0 : 120.0;
    if (k > 0) bars += bpm / 60.0 / c.beatsPerBar / 60.0;
    if (k % c.phaseEvery == 0) {
      phase = bars + c.phaseJitter * noise();
      phase -= std::floor(phase);
    }
    const double hostTime = c.sendsTime ? t + c.timeJitter * noise() : 0.0;
    counter.Step(static_cast<float>(bpm), static_cast<float>(phase), 1.0 / 60.0, hostTime);
    ASSERT_TRUE(counter.BeatsPerBar() == 4.0 || counter.BeatsPerBar() == c.learnt) << "frame " << k;
    ASSERT_GE(counter.Beats(), previous) << "frame " << k;
    previous = counter.Beats();
  }
  EXPECT_GT(previous, 20.0) << "the count went on";
  EXPECT_EQ(counter.BeatsPerBar(), c.learnt);
}

INSTANTIATE_TEST_SUITE_P(Hosts, Unsteady,
                         ::testing::Values(UnsteadyCase{"jittery_phase_in_three_four", 3, 0.02, 0, 0, true, 4},
                                           UnsteadyCase{"tempo_changes_every_fifth_second", 3, 0, 0, 0.2, true, 4},
                                           UnsteadyCase{"no_host_time", 3, 0, 0, 0, false, 4},
                                           UnsteadyCase{"clock_wavering_by_a_millisecond", 3, 0, 0.001, 0, true, 3},
                                           UnsteadyCase{"phase_new_every_other_frame", 3, 0, 0, 0, true, 3, 2},
                                           UnsteadyCase{"phase_new_every_third_frame", 7, 0, 0, 0, true, 7, 3}),
                         [](const ::testing::TestParamInfo<UnsteadyCase>& info) {
                           return std::string(info.param.what);
                         });

// A cue in a learnt 3/4: a jump forward moves the count on the frame it comes,
// a jump back holds it until the host is back where it was, and the steps go
// on landing on the host's beats.
TEST(BeatCounter, ACueInALearntMetreIsFollowedWithinTheFrame) {
  const zhost::MetreHost host{120, 6};
  zyk::BeatCounter c;
  int64_t k = 0;
  for (; host.Bar(k) < 3; ++k) c.Step(120.0f, host.Phase(k), 1.0 / 60.0, host.Seconds(k));
  // Bar 3's line: the count is a whole number of beats.
  c.Step(120.0f, host.Phase(k), 1.0 / 60.0, host.Seconds(k));
  ASSERT_EQ(c.BeatsPerBar(), 3.0);
  const double barLine = c.Beats();
  ASSERT_EQ(barLine, std::floor(barLine));
  // A beat is 30 frames, the bar 90; the host's phase is `offset` frames ahead of its time.
  struct Cue {
    int64_t frame;  // frames after the bar line
    int64_t jump;   // frames the phase moves on at once
    double beats;   // the count on that frame, from the bar line
  } cues[] = {{10, 30, 40 / 30.0},  // a jump forward by a third of a bar: followed
              {20, -25, 49 / 30.0},  // back by 24 frames: held where it was the frame before
              {44, 0, 49 / 30.0},  // the host back where the count held
              {45, 0, 50 / 30.0},  // and past it
              {50, 20, 75 / 30.0},  // forward again
              {70, 0, 3.0 + 5 / 30.0}};  // the next bar line passed, the beats still the host's
  const size_t kCues = sizeof cues / sizeof cues[0];
  int64_t offset = 0;
  double previous = barLine;
  for (int64_t f = 1, next = 0; f <= 70; ++f) {
    const bool cue = next < static_cast<int64_t>(kCues) && f == cues[next].frame;
    if (cue) offset += cues[next].jump;
    const zhost::MetreHost shifted{120, 6, offset};
    c.Step(120.0f, shifted.Phase(k + f), 1.0 / 60.0, host.Seconds(k + f));
    ASSERT_GE(c.Beats(), previous) << "frame " << f;
    previous = c.Beats();
    if (cue) {
      EXPECT_NEAR(c.Beats() - barLine, cues[next].beats, 1e-5) << "cue at frame " << f;
      ++next;
    }
  }
  EXPECT_EQ(c.BeatsPerBar(), 3.0);
}

}  // namespace

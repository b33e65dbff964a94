// The effect memory's arithmetic: target sizes and their limits, when history
// slots are written, the state's time step and resets, and the settings an
// effect may ask for. The frames themselves are tested through the fixture
// library (tests/interface/host_effect_memory_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "pipeline/HistorySchedule.h"
#include "pipeline/MemorySettings.h"
#include "pipeline/MemorySizes.h"
#include "pipeline/StateClock.h"

namespace {

using zyk::Size2;

TEST(MemorySizes, StateAndHistoryStayWithinFullHd) {
  struct Case {
    int vw, vh;
    float scale;
    Size2 expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {3840, 2160, 1.0f, {1920, 1080}},  // scaled by exactly 0.5
      {1920, 1080, 1.0f, {1920, 1080}},  // at the cap, not above it
      {3840, 2160, 0.5f, {1920, 1080}},
      {4000, 1000, 1.0f, {2880, 720}},   // times 1 / sqrt(4e6 / 2073600) = 0.72
      {64, 36, 0.5f, {32, 18}},
      {10, 10, 0.5f, {8, 8}},            // the 8-texel floor
      {1, 100000, 1.0f, {8, 100000}},    // a thin strip: the floor, and within the cap
      {100, 100, nan, {8, 8}},           // NaN rounds to 0, then the floor (the setters never pass it)
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zyk::CappedMemorySize(c.vw, c.vh, c.scale), c.expected) << c.vw << " x " << c.vh << " x " << c.scale;
  }
  const Size2 huge = zyk::CappedMemorySize(1 << 30, 1 << 30, 16.0f);
  EXPECT_LE(static_cast<double>(huge.width) * huge.height, zyk::kMemoryPixelCap);
}

TEST(MemorySizes, PreStartsFrom720LinesThenKeepsItsBudget) {
  struct Case {
    int rw, rh, unfloored;
    float scale;
    double budget;
    int fw, fh;
    Size2 expected;
  };
  const Case cases[] = {
      {3840, 2160, 2160, 0.5f, 1036800.0, 0, 0, {1357, 763}},  // 1920 x 1080, then the budget
      {1280, 720, 720, 0.5f, 1036800.0, 0, 0, {1280, 720}},    // 720 lines or fewer: full size
      {1920, 1080, 1080, 0.5f, 1036800.0, 0, 0, {1280, 720}},  // raised to 720 lines
      {1920, 1080, 1080, 0.8f, 1036800.0, 0, 0, {1357, 763}},  // 1536 x 864 is over budget
      {640, 360, 360, 0.25f, 1036800.0, 0, 0, {640, 360}},
      {16, 16, 4, 0.5f, 1036800.0, 0, 0, {16, 16}},            // the render floor of 16
      {1280, 720, 720, 0.5f, 10.0, 0, 0, {85, 48}},            // a budget below 4096 counts as 4096
      {3840, 2160, 2160, 0.5f, 1036800.0, 300, 200, {300, 200}},  // a fixed size wins
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zyk::PreSize(c.rw, c.rh, c.unfloored, c.scale, c.budget, c.fw, c.fh), c.expected)
        << c.rw << " x " << c.rh << " scale " << c.scale << " budget " << c.budget;
  }
}

TEST(HistorySchedule, ThreeSlotsAtSixtyFramesASecondWriteRoundRobin) {
  zyk::HistorySchedule h;
  std::vector<int> written, captureFrames;
  const double interval = static_cast<double>(0.1f);
  for (int f = 0; f < 45; ++f) {
    const int slot = h.WriteIndex();
    const auto capture = h.Advance(10.0 + f / 60.0, interval, f == 0, 3);
    if (f == 0) {
      EXPECT_EQ(capture, zyk::HistorySchedule::Capture::kAll);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(h.Age(h.Newest(k, 3), 10.0), 0.0f);
      continue;
    }
    if (capture == zyk::HistorySchedule::Capture::kOne) {
      written.push_back(slot);
      captureFrames.push_back(f);
      EXPECT_EQ(h.Newest(0, 3), slot) << "the capture just made is the newest";
    }
  }
  EXPECT_EQ(written, (std::vector<int>{0, 1, 2, 0, 1, 2}));
  int previous = 0;
  for (int f : captureFrames) {
    EXPECT_TRUE(f - previous == 6 || f - previous == 7) << f - previous;
    previous = f;
  }
  // Newest first, the oldest repeating past the slot count.
  EXPECT_EQ(h.Newest(1, 3), (h.Newest(0, 3) + 2) % 3);
  EXPECT_EQ(h.Newest(2, 3), (h.Newest(0, 3) + 1) % 3);
  EXPECT_EQ(h.Newest(3, 3), h.Newest(2, 3));
}

TEST(HistorySchedule, PausesStepsBackAndNewSlotsRefillEverything) {
  struct Case {
    const char* what;
    double next;
    bool remade;
    zyk::HistorySchedule::Capture expected;
    double interval = 0.1;
  };
  using C = zyk::HistorySchedule::Capture;
  const Case cases[] = {
      {"within the interval", 5.05, false, C::kNone},
      {"an interval later", 5.12, false, C::kOne},
      {"a 1.5 s gap is not stale yet", 6.5, false, C::kOne},
      {"a pause of 2 s", 7.0, false, C::kAll},
      {"time stepping back", 4.0, false, C::kAll},
      {"slots remade", 5.01, true, C::kAll},
      // At their own values (binary fractions, exact in double): "at least" the
      // interval captures, and a gap of 1.5 s is not "above" 1.5.
      {"exactly one interval later", 5.125, false, C::kOne, 0.125},
      {"a hair under one interval", 5.125 - 1.0 / 1024, false, C::kNone, 0.125},
      {"exactly 1.5 s later", 6.5, false, C::kOne, 0.125},
      {"a hair over 1.5 s later", 6.5 + 1.0 / 1024, false, C::kAll, 0.125},
  };
  for (const Case& c : cases) {
    zyk::HistorySchedule h;
    h.Advance(5.0, c.interval, true, 2);
    h.Advance(5.0 + 1.0 / 60.0, c.interval, false, 2);
    EXPECT_EQ(h.Advance(c.next, c.interval, c.remade, 2), c.expected) << c.what;
    if (c.expected == C::kAll) {
      EXPECT_EQ(h.WriteIndex(), 0) << c.what;
      EXPECT_EQ(h.Age(0, c.next), 0.0f);
      EXPECT_EQ(h.Age(1, c.next), 0.0f);
    }
  }
}

TEST(HistorySchedule, OneSlotIsEveryEcho) {
  zyk::HistorySchedule h;
  h.Advance(0.0, 0.1, true, 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(h.Newest(k, 1), 0);
  EXPECT_EQ(h.Advance(0.2, 0.1, false, 1), zyk::HistorySchedule::Capture::kOne);
  EXPECT_EQ(h.WriteIndex(), 0);
}

TEST(StateClock, StepsAreClampedAndLongPausesReset) {
  struct Case {
    const char* what;
    double next;
    bool remade;
    bool reset;
    float dt;
  };
  const Case cases[] = {
      {"a 60th", 1.0 + 1.0 / 60.0, false, false, 1.0f / 60.0f},
      {"the same time", 1.0, false, false, 1.0f / 240.0f},
      {"a slow frame", 1.5, false, false, 1.0f / 15.0f},
      {"one second exactly", 2.0, false, false, 1.0f / 15.0f},
      {"a pause of 2 s", 3.0, false, true, 1.0f / 60.0f},
      {"time stepping back", 0.5, false, true, 1.0f / 60.0f},
      {"targets remade", 1.01, true, true, 1.0f / 60.0f},
      {"time not a number", std::numeric_limits<double>::quiet_NaN(), false, true, 1.0f / 60.0f},
  };
  for (const Case& c : cases) {
    zyk::StateClock clock;
    EXPECT_TRUE(clock.Step(1.0, false)) << "the first frame resets";
    EXPECT_EQ(clock.Step(c.next, c.remade), c.reset) << c.what;
    EXPECT_NEAR(clock.Dt(), c.dt, 1e-6f) << c.what;
  }
}

TEST(MemorySettings, OutOfRangeRequestsAreBroughtWithinLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct HistoryCase {
    int frames;
    float scale, interval;
    int expectedFrames;
    float expectedScale, expectedInterval;
  };
  for (const HistoryCase& c : {HistoryCase{-3, 0.5f, 0.1f, 0, 0.5f, 0.1f}, HistoryCase{99, 0.5f, 0.1f, 4, 0.5f, 0.1f},
                               HistoryCase{2, nan, nan, 2, 0.5f, 0.1f}, HistoryCase{2, -1.0f, -1.0f, 2, 0.0f, 0.0f},
                               HistoryCase{2, inf, 0.5f, 2, 0.5f, 0.5f}}) {
    zyk::MemorySettings s;
    s.EnableHistory(c.frames, c.scale, c.interval);
    EXPECT_EQ(s.historyFrames, c.expectedFrames);
    EXPECT_EQ(s.historyScale, c.expectedScale);
    EXPECT_EQ(s.historyInterval, c.expectedInterval);
  }
  struct StateCase {
    float scale;
    int iterations;
    float expectedScale;
    int expectedIterations;
  };
  for (const StateCase& c : {StateCase{0.0f, 1, 0.0f, 1}, StateCase{nan, 0, 1.0f, 1}, StateCase{1e30f, -4, 16.0f, 1},
                             StateCase{0.5f, 1000000, 0.5f, zyk::MemorySettings::kMaxStateIterations}}) {
    zyk::MemorySettings s;
    s.EnableState(c.scale, c.iterations);
    EXPECT_TRUE(s.stateEnabled);
    EXPECT_EQ(s.stateScale, c.expectedScale);
    EXPECT_EQ(s.stateIterations, c.expectedIterations);
  }
  zyk::MemorySettings pre;
  pre.EnablePre(4.0f, std::numeric_limits<double>::quiet_NaN(), 100000, -2);
  EXPECT_EQ(pre.preScale, 1.0f);
  EXPECT_EQ(pre.prePixelBudget, 1036800.0);
  EXPECT_EQ(pre.preFixedWidth, zyk::MemorySettings::kMaxFixedSide);
  EXPECT_EQ(pre.preFixedHeight, 8);
}

}  // namespace

// The effect clock's arithmetic, step by step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ffgl/EffectClock.h"

namespace {

struct Step {
  double hostTime;
  float time;
  float deltaTime;
};

struct DeterministicCase {
  const char* name;
  std::vector<Step> steps;
};

class DeterministicClock : public ::testing::TestWithParam<DeterministicCase> {};

TEST_P(DeterministicClock, FollowsHostTime) {
  zyk::EffectClock clock;
  int frame = 0;
  for (const Step& s : GetParam().steps) {
    clock.hostTime = s.hostTime;
    clock.Step(true, 0);
    ++frame;
    SCOPED_TRACE(frame);
    EXPECT_EQ(clock.frame, static_cast<uint32_t>(frame));
    EXPECT_NEAR(clock.time, s.time, 1e-3f);
    EXPECT_NEAR(clock.deltaTime, s.deltaTime, 1e-3f);
  }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, DeterministicClock,
    ::testing::Values(
        DeterministicCase{"host_never_sends_time", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        DeterministicCase{"steady_sixty", {{1.0 / 60, 1.0f / 60, 1.0f / 60}, {2.0 / 60, 2.0f / 60, 1.0f / 60}}},
        DeterministicCase{"forward_jump_clamped", {{1.0, 1.0f, 0.25f}, {11.0, 11.0f, 0.25f}, {11.1, 11.1f, 0.1f}}},
        DeterministicCase{"backward_jump_gives_zero", {{5.0, 5.0f, 0.25f}, {3.0, 3.0f, 0.0f}, {3.05, 3.05f, 0.05f}}},
        DeterministicCase{"wraps_at_4096",
                          {{4095.9, 4095.9f, 0.25f}, {4096.0, 0.0f, 0.0f}, {4096.1, 0.1f, 0.1f}}},
        DeterministicCase{"just_past_the_wrap", {{4095.9, 4095.9f, 0.25f}, {4096.1, 0.1f, 0.0f}}},
        DeterministicCase{"negative_host_time_keeps_its_sign", {{-1.5, -1.5f, 0.0f}, {-1.4, -1.4f, 0.1f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeterministicClockNaN, TimeIsNaNButDeltaIsZero) {
  zyk::EffectClock clock;
  clock.hostTime = kNaN;
  clock.Step(true, 0);
  EXPECT_TRUE(std::isnan(clock.time));
  EXPECT_EQ(clock.deltaTime, 0.0f);
}

TEST(WallClock, FirstDeltaIsTheWholeTimeSinceConstruction) {
  zyk::EffectClock clock;
  clock.startNs = 1'000'000'000;
  clock.Step(false, 3'500'000'000);
  EXPECT_FLOAT_EQ(clock.time, 2.5f);
  EXPECT_FLOAT_EQ(clock.deltaTime, 2.5f);
  clock.Step(false, 3'600'000'000);
  EXPECT_NEAR(clock.time, 2.6f, 1e-6f);
  EXPECT_NEAR(clock.deltaTime, 0.1f, 1e-6f);
  EXPECT_EQ(clock.frame, 2u);
}

TEST(WallClock, IgnoresHostTimeAndIsNotClamped) {
  zyk::EffectClock clock;
  clock.startNs = 0;
  clock.hostTime = 99.0;
  clock.Step(false, 10'000'000'000);
  EXPECT_FLOAT_EQ(clock.time, 10.0f);
  EXPECT_FLOAT_EQ(clock.deltaTime, 10.0f);
}

// A show that runs for years: the count wraps without overflowing, and the
// shaders' signed uniform starts again at 0 instead of turning negative.
TEST(FrameCounter, WrapsExplicitlyPastTheLargestUniform) {
  zyk::EffectClock clock;
  clock.frame = 0x7ffffffeu;
  clock.Step(true, 0);
  EXPECT_EQ(clock.FrameUniform(), 0x7fffffff);
  clock.Step(true, 0);
  EXPECT_EQ(clock.frame, 0x80000000u);
  EXPECT_EQ(clock.FrameUniform(), 0);
  clock.Step(true, 0);
  EXPECT_EQ(clock.FrameUniform(), 1);
  clock.frame = 0xffffffffu;
  clock.Step(false, 0);
  EXPECT_EQ(clock.frame, 0u);
  EXPECT_EQ(clock.FrameUniform(), 0);
}

}  // namespace

// The frame interval: host-time steps clamped to 1/240..1/15, 1/60 when time does
// not advance.
#include <gtest/gtest.h>

#include <limits>

#include "fields/FrameInterval.h"

namespace {

TEST(FrameInterval, FollowsTheHostTimeWithinItsClamps) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Step {
    double now;
    float want;
    const char* why;
  };
  const Step steps[] = {
      {10.0, 1.0f / 60, "first frame"},
      {10.02, 0.02f, "a real step"},
      {10.02, 1.0f / 60, "time stands still"},
      {10.021, 1.0f / 240, "1 ms"},
      {10.521, 1.0f / 15, "a 0.5 s stall"},
      {10.591, 1.0f / 15, "just over 1/15 s"},
      {10.656, 0.065f, "just under 1/15 s"},
      {10.6599, 1.0f / 240, "just under 1/240 s"},
      {10.6643, 0.0044f, "just over 1/240 s"},
      {9.0, 1.0f / 60, "backwards"},
      {9.01, 0.01f, "forwards again from where it went back"},
      {nan, 1.0f / 60, "not a number"},
      {9.05, 1.0f / 60, "the next real time starts over"},
      {9.06, 0.01f, "and measures again"},
      {-3.0, 1.0f / 60, "negative time"},
      {0.0, 1.0f / 60, "zero after a negative time"},
      {0.02, 0.02f, "zero was a real time: only a time below it is none"},
      {0.02 + 1.0 / 240, 1.0f / 240, "exactly 1/240 s"},
      {0.02 + 1.0 / 240 + 1.0 / 15, 1.0f / 15, "exactly 1/15 s"},
  };
  zyk::FrameInterval interval;
  EXPECT_FLOAT_EQ(interval.Current(), 1.0f / 60);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.why);
    EXPECT_NEAR(interval.Update(s.now), s.want, 1e-6f);
  }
  interval.Restart();
  EXPECT_FLOAT_EQ(interval.Update(100.0), 1.0f / 60) << "after the grid is remade";
}

}  // namespace

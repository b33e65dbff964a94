// FX_DEMO_CLOCK is looked up once per process; changing it later has no effect.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ffgl/EffectClock.h"

namespace {

TEST(ClockSwitch, ReadOnceAtFirstUse) {
  const bool first = zyk::DeterministicClockEnabled();
  EXPECT_EQ(first, EXPECT_DETERMINISTIC == 1);
  if (first)
    unsetenv("FX_DEMO_CLOCK");
  else
    setenv("FX_DEMO_CLOCK", "1", 1);
  EXPECT_EQ(zyk::DeterministicClockEnabled(), first);
}

}  // namespace

// FX_DEMO_CLOCK is looked up once per process; changing it later has no effect.
// The switch is process-wide, so each case runs in a child process of its own
// (a death test) that starts with the variable set or unset.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "ffgl/EffectClock.h"

namespace {

// In the child: the first answer follows the variable, and flipping the
// variable afterwards changes nothing. Exits 0 when both hold.
[[noreturn]] void CheckReadOnce(bool setAtStart) {
  if (setAtStart)
    setenv("FX_DEMO_CLOCK", "", 1);  // an empty value switches it on too
  else
    unsetenv("FX_DEMO_CLOCK");
  const bool first = zyk::DeterministicClockEnabled();
  if (first != setAtStart) {
    std::fprintf(stderr, "first answer %d with the variable %s\n", first, setAtStart ? "set" : "unset");
    std::exit(1);
  }
  if (first)
    unsetenv("FX_DEMO_CLOCK");
  else
    setenv("FX_DEMO_CLOCK", "1", 1);
  if (zyk::DeterministicClockEnabled() != first) {
    std::fprintf(stderr, "the answer changed with the variable\n");
    std::exit(1);
  }
  std::exit(0);
}

TEST(ClockSwitch, ReadOnceAtFirstUse) {
  for (bool setAtStart : {true, false}) {
    SCOPED_TRACE(setAtStart ? "demo clock" : "wall clock");
    EXPECT_EXIT(CheckReadOnce(setAtStart), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace

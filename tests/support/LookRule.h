// The rule for the frames drawn while programs still build: each frame shows
// a look the settings allow, either the one asked for or the one drawn the
// frame before (a material change keeps the old material until its program is
// ready), and a feature that has started does not stop again. The first-use
// runs and the slow-driver rows of the feature mixes hold their frames to it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/Fixture.h"

namespace ztest {

using Settings = std::map<std::string, float>;

inline bool MotionModeOn(const Settings& s) {
  const auto mode = s.find("Motion_Mode");
  return mode != s.end() && mode->second > 0.5f;
}

inline bool ScaleRequested(const Settings& s) {
  const auto scale = s.find("Render_Scale");
  return scale != s.end() && scale->second != 0.0f;
}

// What the settings of one frame ask for.
struct AskedLook {
  int debrisRow = -1;  // -1: no debris
  bool motionMode = false;
  bool scaled = false;
};

inline AskedLook Asked(const Settings& s, int debrisRow) { return {debrisRow, MotionModeOn(s), ScaleRequested(s)}; }

// One frame's look against what was asked and what the frame before drew.
inline void ExpectLookTheRuleAllows(const AskedLook& asked, const FrameLook& look, const FrameLook& previous) {
  if (asked.debrisRow < 0) {
    EXPECT_EQ(look.debrisRow, -1) << "debris off needs no program";
  } else {
    EXPECT_TRUE(look.debrisRow == asked.debrisRow || look.debrisRow == previous.debrisRow)
        << "drew row " << look.debrisRow << ", asked for " << asked.debrisRow << ", drew " << previous.debrisRow
        << " before";
  }
  if (!asked.motionMode) {
    EXPECT_FALSE(look.revealRan) << "the reveal runs only in Motion Mode";
  } else if (previous.revealRan) {
    EXPECT_TRUE(look.revealRan) << "the reveal left once running";
  }
  if (look.debrisRow < 0) {
    const bool scaled = look.mainTarget == 1;
    if (!asked.scaled) {
      EXPECT_FALSE(scaled) << "scaled without a render scale";
    } else if (!scaled) {
      EXPECT_NE(previous.mainTarget, 1) << "the blit left once in use";
    }
  }
}

// A settled run shows everything asked for.
inline void ExpectSettledOnTheAskedLook(const AskedLook& asked, const FrameLook& look) {
  EXPECT_EQ(look.debrisRow, asked.debrisRow) << "settled on the material asked for";
  EXPECT_EQ(look.revealRan, asked.motionMode) << "settled with the reveal running";
}

}  // namespace ztest

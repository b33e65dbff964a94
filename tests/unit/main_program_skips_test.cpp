// Which wrapper blocks a frame leaves out of the main program. A block may be
// left out only where the wrapper's own test on the uniform the kit sends
// would skip it; the frame reads its parameters with one rule (a value that is
// not a finite number is absent), so for those values the block stays and the
// program decides on the GPU.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pipeline/MainPass.h"
#include "pipeline/MainProgramVariants.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

zyk::ParamRead Read(float v) { return {v, std::isfinite(v)}; }

zyk::MainPassSwitches AllBlocks() {
  zyk::MainPassSwitches s;
  s.samplers.motionReveal = s.samplers.genericInertia = true;
  s.studio3D = s.volumeGate = true;
  return s;
}

TEST(MainProgramSkips, NeverLeaveOutABlockTheWrapperWouldRun) {
  const float values[] = {0.0f, 0.0005f, 0.001f, 0.0011f, 0.5f, 0.51f, 1.0f, -1.0f, kNaN, kInf, -kInf};
  for (float v : values) {
    SCOPED_TRACE(v);
    zyk::FrameParams p;
    p.studio3D = p.inertia = p.volumeGate = p.motion = p.motionMode = Read(v);
    const uint32_t skips = zyk::MainProgramSkips(p, AllBlocks());
    // The wrapper's tests: Studio_3D > 0.001, Inertia > 0, Motion_Mode > 0.5 && Motion > 0.001,
    // and vol3D does its work unless amt <= 0.001.
    const bool runs[] = {v > 0.001f, v > 0.0f, v > 0.5f && v > 0.001f, !(v <= 0.001f)};
    const uint32_t bits[] = {zyk::kSkipStudio3D, zyk::kSkipInertia, zyk::kSkipReveal, zyk::kSkipVolume};
    for (int b = 0; b < 4; ++b) {
      const bool skipped = (skips & bits[b]) != 0;
      // A finite value the wrapper would skip on is left out; for any other the program decides.
      const bool expected = std::isfinite(v) && !runs[b];
      EXPECT_EQ(skipped, expected) << "block " << b;
    }
  }
}

TEST(MainProgramSkips, OnlyBlocksTheWrapperCarries) {
  zyk::FrameParams off;
  off.studio3D = off.inertia = off.volumeGate = off.motionMode = Read(0.0f);
  EXPECT_EQ(zyk::MainProgramSkips(off, zyk::MainPassSwitches{}), 0u);
  EXPECT_EQ(zyk::MainProgramSkips(off, AllBlocks()),
            zyk::kSkipStudio3D | zyk::kSkipInertia | zyk::kSkipReveal | zyk::kSkipVolume);
}

}  // namespace

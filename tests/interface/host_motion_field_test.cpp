// The motion field and the motion reveal through the real frame, read by fixture
// effects, and the motion reveal of the real effect end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Grey;
using ztest::Picture;

constexpr double kFrame = 1.0 / 60.0;

float Smoothstep(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

Picture Frame(FrameHarness& h, const Picture& p, double* t, double step = kFrame) {
  auto in = h.Upload(p);
  EXPECT_EQ(h.Process(in, *t), FF_SUCCESS);
  *t += step;
  return h.Read();
}

class MotionField : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = ztest::LoadFixtureEffect("motion");
    h_ = std::make_unique<FrameHarness>(*lib_, 64, 36);
    ASSERT_TRUE(h_->ok());
    h_->Set("Scope", 0.0f);
    h_->Set("Edge_Smooth", 0.0f);
  }
  // (trail, raw, luma) at the centre after a frame of grey g.
  const float* After(float g, double step = kFrame) {
    last_ = Frame(*h_, Grey(64, 36, g), &t_, step);
    return last_.At(32, 18);
  }
  std::unique_ptr<zhost::PluginLibrary> lib_;
  std::unique_ptr<FrameHarness> h_;
  double t_ = 1.0;
  Picture last_;
};

TEST_F(MotionField, RawMotionFollowsTheSensitivityThresholds) {
  struct Case {
    float sens, change;
  };
  // Sens 0: threshold 0.14, full at 0.37. Sens 1: threshold 0.012, full at 0.05.
  const Case cases[] = {{0, 0.14f}, {0, 0.25f}, {0, 0.37f}, {1, 0.012f}, {1, 0.03f}, {1, 0.05f}, {0.6f, 0.05f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "sens " << c.sens << " change " << c.change);
    h_->Set("Motion_Sens", c.sens);
    After(0.3f);
    After(0.3f);
    After(0.3f);
    const float thr = 0.14f + (0.012f - 0.14f) * c.sens;
    const float* m = After(0.3f + c.change);
    // The luma reference is stored at half precision (steps of 2^-12 near 0.3, which a
    // driver may truncate): on the steepest ramp (sens 1, slope 1.5 / 0.038) that moves
    // raw by up to 0.01.
    EXPECT_NEAR(m[1], Smoothstep(thr, 2.5f * thr + 0.02f, c.change), 0.012f);
    EXPECT_NEAR(m[2], 0.3f + c.change, 1e-3f) << "the luma reference";
  }
}

TEST_F(MotionField, AStillPictureFadesTheTrailByTheDecay) {
  h_->Set("Motion_Sens", 1.0f);
  h_->Set("Motion_Decay", 0.92f);
  After(0.2f);
  After(0.2f);
  After(0.2f);
  float trail = After(0.8f)[0];
  EXPECT_NEAR(trail, 1.0f, 1e-3f);
  for (int i = 0; i < 3; ++i) {
    const float* m = After(0.8f);
    EXPECT_NEAR(m[1], 0.0f, 1e-6f) << "nothing moves";
    EXPECT_NEAR(m[0], trail * 0.92f, 2e-3f) << "0.92 per frame at 60 frames per second";
    trail = m[0];
  }
  // At 30 frames per second the factor is 0.92^2 = 0.8464 per frame. The motion
  // pass uses the interval measured in the previous frame.
  After(0.8f, 2 * kFrame);
  const float before = After(0.8f, 2 * kFrame)[0];
  const float after = After(0.8f, 2 * kFrame)[0];
  EXPECT_NEAR(after / before, 0.8464f, 5e-3f);
}

TEST_F(MotionField, DecayZeroKeepsOnlyThisFramesMotionAndHighValuesStopBelowOne) {
  h_->Set("Motion_Sens", 1.0f);
  h_->Set("Motion_Decay", 0.0f);
  After(0.2f);
  After(0.2f);
  After(0.2f);
  EXPECT_NEAR(After(0.8f)[0], 1.0f, 1e-3f);
  EXPECT_NEAR(After(0.8f)[0], 0.0f, 1e-6f) << "trail equals raw";
  h_->Set("Motion_Decay", 5.0f);
  EXPECT_NEAR(After(0.2f)[0], 1.0f, 1e-3f);
  EXPECT_NEAR(After(0.2f)[0], 0.999f, 2e-3f) << "acts as 0.999";
}

TEST_F(MotionField, NoRawMotionDuringTheWarmUp) {
  EXPECT_NEAR(After(0.1f)[1], 0.0f, 1e-6f);
  EXPECT_NEAR(After(0.9f)[1], 0.0f, 1e-6f);
  EXPECT_NEAR(After(0.1f)[1], 1.0f, 1e-3f) << "third frame compares";
}

// --- The reveal at input resolution ----------------------------------------

class MotionReveal : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = ztest::LoadFixtureEffect("reveal");
    h_ = std::make_unique<FrameHarness>(*lib_, kW, kH);
    ASSERT_TRUE(h_->ok());
    h_->Set("Scope", 0.0f);
    h_->Set("Edge_Smooth", 0.0f);
    h_->Set("Motion_Mode", 1.0f);
    // Just on: the wrapper's reveal mix then leaves the probe's output within 0.0011
    // (the tolerances below allow for it).
    h_->Set("Motion", 0.0011f);
    h_->Set("Motion_Sens", 0.0f);  // threshold 0.14
    h_->Set("Motion_Decay", 0.0f);
  }
  Picture After(const Picture& p) { return Frame(*h_, p, &t_); }
  static constexpr int kW = 48, kH = 24;
  std::unique_ptr<zhost::PluginLibrary> lib_;
  std::unique_ptr<FrameHarness> h_;
  double t_ = 1.0;
};

TEST_F(MotionReveal, CountsChangedPixelsInEachThreeByThree) {
  const Picture still = Grey(kW, kH, 0.5f);
  // Isolated groups of changed pixels, each centred on a column 8 apart: 1, 2, 3 and 5 pixels.
  struct Group {
    int cx, n;
    float want;
  };
  const Group groups[] = {{4, 1, 0.0f}, {12, 2, 0.0f}, {20, 3, 0.104f}, {28, 5, 1.0f}};
  const Picture moved = Picture::Make(kW, kH, [&](int x, int y, float* o) {
    bool changed = false;
    for (const Group& g : groups) {
      const int dx = x - g.cx, dy = y - 12;
      if (g.n == 1) changed |= dx == 0 && dy == 0;
      if (g.n == 2) changed |= dy == 0 && (dx == 0 || dx == 1);
      if (g.n == 3) changed |= dy == 0 && std::abs(dx) <= 1;
      if (g.n == 5) changed |= (dy == 0 && std::abs(dx) <= 1) || (dx == 0 && std::abs(dy) == 1);
    }
    o[0] = o[1] = o[2] = changed ? 0.9f : 0.5f;
    o[3] = 1;
  });
  EXPECT_NEAR(After(still).At(20, 12)[1], 0.0f, 2e-3f);
  After(still);
  After(still);
  const Picture out = After(moved);
  for (const Group& g : groups) {
    SCOPED_TRACE(::testing::Message() << g.n << " changed");
    EXPECT_NEAR(out.At(g.cx, 12)[1], g.want, 4e-3f) << "raw";
    EXPECT_NEAR(out.At(g.cx, 12)[0], g.want, 4e-3f) << "trail with no history";
  }
  EXPECT_NEAR(out.At(40, 12)[1], 0.0f, 2e-3f) << "unchanged area";
  EXPECT_NEAR(out.At(40, 12)[2], 1.0f, 1e-3f) << "the wrapper had a reveal target";
}

TEST_F(MotionReveal, AnAlphaChangeOnBlackCountsFourFifths) {
  // Premultiplied black: the luma never changes, only alpha, weighted by 0.8.
  auto black = [](float a) {
    return Picture::Make(kW, kH, [&](int, int, float* o) {
      o[0] = o[1] = o[2] = 0;
      o[3] = a;
    });
  };
  for (int i = 0; i < 3; ++i) After(black(1.0f));
  EXPECT_NEAR(After(black(0.8f)).At(24, 12)[1], 1.0f, 4e-3f) << "0.8 x 0.2 = 0.16 reaches 0.14";
  for (int i = 0; i < 3; ++i) After(black(1.0f));
  EXPECT_NEAR(After(black(0.85f)).At(24, 12)[1], 0.0f, 4e-3f) << "0.8 x 0.15 = 0.12 does not";
}

TEST_F(MotionReveal, NoRawChangeInTheFirstTwoFramesAfterItTurnsOn) {
  h_->Set("Motion_Mode", 0.0f);
  After(Grey(kW, kH, 0.2f));
  After(Grey(kW, kH, 0.2f));
  h_->Set("Motion_Mode", 1.0f);
  EXPECT_NEAR(After(Grey(kW, kH, 0.9f)).At(24, 12)[1], 0.0f, 2e-3f);
  EXPECT_NEAR(After(Grey(kW, kH, 0.2f)).At(24, 12)[1], 0.0f, 2e-3f);
  EXPECT_NEAR(After(Grey(kW, kH, 0.9f)).At(24, 12)[1], 1.0f, 4e-3f);
}

TEST(MotionRevealFallback, ABrokenRevealProgramShowsTheEffectEverywhere) {
  ztest::FixtureOptions options;
  options.reveal = "broken";
  auto lib = ztest::LoadFixture(options);
  FrameHarness h(*lib, 32, 18);
  ztest::ResetFixture();
  ASSERT_TRUE(h.ok());
  h.Set("Motion_Mode", 1.0f);
  h.Set("Motion", 1.0f);
  h.Set("Gain", 1.0f);
  double t = 1.0;
  // The fixture's effect is the opaque input: a still input shows it, not the
  // transparent input the reveal would blend in through a stray unit.
  const Picture in = Picture::Make(32, 18, [](int x, int, float* o) {
    o[0] = o[1] = o[2] = 0.1f + 0.02f * static_cast<float>(x);
    o[3] = 0.5f;
  });
  Picture out;
  for (int i = 0; i < 4; ++i) out = Frame(h, in, &t);
  EXPECT_NEAR(out.At(16, 9)[3], 1.0f, 1e-3f) << "the effect (opaque), not the source (alpha 0.5)";
}

// --- The real effect with the motion reveal -----------------------------------

// A bright square moving over a textured still background.
Picture Scene(int w, int h, int squareX) {
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const bool square = x >= squareX && x < squareX + 16 && y >= 20 && y < 36;
    const float g = square ? 0.95f : 0.25f + 0.2f * static_cast<float>((x / 4 + y / 4) % 2);
    o[0] = g;
    o[1] = g * 0.9f;
    o[2] = g * 0.7f;
    o[3] = 1;
  });
}

TEST(MotionRevealEndToEnd, StillPicturesStayUntouchedAndMovingObjectsGlitch) {
  FrameHarness h(128, 56);
  ASSERT_TRUE(h.ok());
  h.Set("Motion_Mode", 1.0f);
  h.Set("Motion", 1.0f);
  h.Set("Amount", 1.0f);
  double t = 1.0;
  const Picture still = Scene(128, 56, 20);
  Picture out;
  for (int i = 0; i < 5; ++i) out = Frame(h, still, &t);
  float worst = 0;
  for (size_t i = 0; i < out.rgba.size(); ++i) worst = std::max(worst, std::fabs(out.rgba[i] - still.rgba[i]));
  EXPECT_LT(worst, 2.5f / 255) << "a still picture comes out as the (8-bit smoothed) input";

  // Now the square moves right by 4 pixels a frame.
  int x = 20;
  for (int i = 0; i < 4; ++i) out = Frame(h, Scene(128, 56, x += 4), &t);
  const Picture src = Scene(128, 56, x);
  auto differs = [&](int px, int py) {
    const float* a = out.At(px, py);
    const float* b = src.At(px, py);
    return std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) + std::fabs(a[2] - b[2]) > 0.05f;
  };
  int nearChanged = 0, farChanged = 0, nearCount = 0, farCount = 0;
  for (int py = 0; py < 56; ++py)
    for (int px = 0; px < 128; ++px) {
      const bool nearSquare = px >= x - 12 && px < x + 24 && py >= 14 && py < 42;
      const bool farAway = px >= x + 40 || px < x - 40;
      if (nearSquare) nearCount++, nearChanged += differs(px, py);
      if (farAway) farCount++, farChanged += differs(px, py);
    }
  EXPECT_GT(nearChanged, nearCount / 4) << "the glitch shows around the moving square";
  EXPECT_EQ(farChanged, 0) << "still parts stay untouched";
}

}  // namespace

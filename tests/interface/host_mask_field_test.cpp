// The mask field and the input edge smoothing, read through the real frame by
// fixture effects that write what they probe to a float output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "host/GlObjectCensus.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"

namespace {

using ztest::FrameHarness;
using ztest::Flat;
using ztest::Picture;

constexpr double kFrame = 1.0 / 60.0;

float Luma(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

// Runs frames of one picture at 60 frames per second from time t0; returns the last output.
Picture RunFrames(FrameHarness& h, const Picture& p, int frames, double* t) {
  auto in = h.Upload(p);
  for (int i = 0; i < frames; ++i) {
    EXPECT_EQ(h.Process(in, *t), FF_SUCCESS);
    *t += kFrame;
  }
  return h.Read();
}

bool AllFinite(const Picture& p) {
  for (float v : p.rgba)
    if (!std::isfinite(v)) return false;
  return true;
}

TEST(MaskField, FullFrameIsOneEverywhereWithTheLumaInAlpha) {
  auto lib = ztest::LoadFixtureEffect("field");
  FrameHarness h(*lib, 96, 54);
  ASSERT_TRUE(h.ok());
  h.Set("Scope", 0.0f);
  double t = 1.0;
  const Picture out = RunFrames(h, Flat(96, 54, 0.8f, 0.4f, 0.2f, 0.5f), 3, &t);
  const float luma = Luma(0.8f, 0.4f, 0.2f) * 0.5f;
  for (int y : {0, 27, 53})
    for (int x : {0, 48, 95}) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      const float* c = out.At(x, y);
      EXPECT_NEAR(c[0], 1.0f, 1e-3f);
      EXPECT_NEAR(c[1], 1.0f, 1e-3f);
      EXPECT_NEAR(c[2], 1.0f, 1e-3f);
      EXPECT_NEAR(c[3], luma, 2e-3f);
    }
}

TEST(MaskField, LumaKeySeparatesDarkBrightAndTransparent) {
  auto lib = ztest::LoadFixtureEffect("field");
  FrameHarness h(*lib, 96, 54);
  ASSERT_TRUE(h.ok());
  h.Set("Scope", 1.0f);
  h.Set("Mask_Source", 1.0f);
  h.Set("Luma_Key", 0.12f);
  h.Set("Edge_Smooth", 0.0f);
  // Thirds: straight luma 0.08, straight luma 0.16, transparent white.
  const Picture p = Picture::Make(96, 54, [](int x, int, float* o) {
    const float g = x < 32 ? 0.08f : 0.16f;
    const float a = x < 64 ? 1.0f : 0.0f;
    o[0] = o[1] = o[2] = (x < 64 ? g : 1.0f) * a;
    o[3] = a;
  });
  double t = 1.0;
  const Picture out = RunFrames(h, p, 1, &t);
  EXPECT_NEAR(out.At(10, 27)[0], 0.0f, 1e-3f) << "luma 0.08 is below the key";
  EXPECT_NEAR(out.At(48, 27)[0], 1.0f, 1e-3f) << "luma 0.16 is above it";
  EXPECT_NEAR(out.At(85, 27)[0], 0.0f, 1e-3f) << "transparent counts as outside whatever its colour";

  // Half covered, the same straight lumas: the key compares the straight colour
  // (premultiplied they would read 0.04 and 0.08, both below the key).
  const Picture half = Picture::Make(96, 54, [](int x, int, float* o) {
    const float g = x < 48 ? 0.08f : 0.16f;
    o[0] = o[1] = o[2] = g * 0.5f;
    o[3] = 0.5f;
  });
  const Picture halfOut = RunFrames(h, half, 1, &t);
  EXPECT_NEAR(halfOut.At(20, 27)[0], 0.0f, 1e-3f) << "half-covered luma 0.08 is below the key";
  EXPECT_NEAR(halfOut.At(76, 27)[0], 1.0f, 1e-3f) << "half-covered luma 0.16 is above it";
  EXPECT_NEAR(halfOut.At(76, 27)[3], 0.16f * 0.5f, 2e-3f) << "the luma channel stays premultiplied";
}

TEST(MaskField, GridIsFourHundredEightyWideAndFollowsTheAspect) {
  struct Case {
    int w, h, gridHeight;
  };
  for (const Case c : {Case{4000, 100, 16}, Case{1080, 1920, 853}, Case{192, 108, 270}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
    auto lib = ztest::LoadFixtureEffect("fieldsize");
    FrameHarness h(*lib, c.w, c.h);
    ASSERT_TRUE(h.ok());
    double t = 1.0;
    const Picture out = RunFrames(h, Flat(16, 16, 0.5f, 0.5f, 0.5f, 1.0f), 1, &t);
    EXPECT_NEAR(out.At(0, 0)[0] * 1000.0f, 480.0f, 0.05f);
    EXPECT_NEAR(out.At(0, 0)[1] * 1000.0f, static_cast<float>(c.gridHeight), 0.05f);
  }
}

// Soft and wide blurs of a hard vertical edge, against the Gaussians computed here.
TEST(MaskField, BlursMatchTheirGaussiansOnAHardEdge) {
  auto lib = ztest::LoadFixtureEffect("field");
  // 480 x 270 output: one output pixel per field texel, read at texel centres.
  FrameHarness h(*lib, 480, 270);
  ASSERT_TRUE(h.ok());
  h.Set("Scope", 1.0f);
  h.Set("Mask_Source", 0.0f);
  h.Set("Edge_Smooth", 0.0f);  // no input smoothing and no smoothing in time
  // Twice the grid's width: each field texel's four taps land on input pixel centres.
  const Picture p = Picture::Make(960, 540, [](int x, int, float* o) {
    const float a = x < 480 ? 1.0f : 0.0f;
    o[0] = o[1] = o[2] = 0.5f * a;
    o[3] = a;
  });
  double t = 1.0;
  const Picture out = RunFrames(h, p, 3, &t);

  std::vector<float> r(480);
  for (int i = 0; i < 480; ++i) r[i] = i < 240 ? 1.0f : 0.0f;
  auto at = [&](int i) { return r[std::min(479, std::max(0, i))]; };
  for (int x = 220; x < 265; ++x) {
    double small = 0, smallW = 0, large = 0, largeW = 0;
    for (int k = -4; k <= 4; ++k) {
      const double w = std::exp(-k * k / 8.0);
      small += w * at(x + k);
      smallW += w;
    }
    for (int k = -7; k <= 7; ++k) {
      const double w = std::exp(-k * k / 32.0);
      large += w * at(x + 3 * k);
      largeW += w;
    }
    SCOPED_TRACE(::testing::Message() << "texel " << x);
    const float* c = out.At(x, 135);
    EXPECT_NEAR(c[0], r[x], 1e-3f);
    EXPECT_NEAR(c[1], small / smallW, 2e-3f);
    EXPECT_NEAR(c[2], large / largeW, 2e-3f);
  }
}

class EdgeSmoothing : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = ztest::LoadFixtureEffect("input");
    h_ = std::make_unique<FrameHarness>(*lib_, 64, 36);
    ASSERT_TRUE(h_->ok());
    h_->Set("Scope", 1.0f);
    h_->Set("Edge_Smooth", 0.8f);
  }
  float AlphaAfter(float alpha, int frames = 1) {
    return RunFrames(*h_, Flat(64, 36, 0.6f, 0.3f, 0.9f, alpha), frames, &t_).At(32, 18)[3];
  }
  std::unique_ptr<zhost::PluginLibrary> lib_;
  std::unique_ptr<FrameHarness> h_;
  double t_ = 1.0;
};

TEST_F(EdgeSmoothing, SmallAlphaStepsFollowTheRateOfEdgeSmooth) {
  // At a steady 60 frames per second the rate is 1 - (0.9 Edge_Smooth)^(60/60),
  // Edge_Smooth held to 0..1; the copy is 8-bit. Each step stays below 0.1, where
  // the rate alone moves alpha.
  struct Row {
    float edgeSmooth, rate, to;
  };
  for (const Row& row : {Row{0.8f, 0.28f, 0.55f}, Row{0.5f, 0.55f, 0.55f},
                         Row{1.0f, 0.1f, 0.59f}}) {  // the top of the band, where the hold starts
    SCOPED_TRACE(::testing::Message() << "Edge_Smooth " << row.edgeSmooth);
    h_ = std::make_unique<FrameHarness>(*lib_, 64, 36);
    ASSERT_TRUE(h_->ok());
    h_->Set("Scope", 1.0f);
    h_->Set("Edge_Smooth", row.edgeSmooth);
    AlphaAfter(0.5f, 4);  // past the warm-up
    float p = AlphaAfter(0.5f);
    EXPECT_NEAR(p, 0.5f, 1.0f / 255);
    for (int i = 0; i < 3; ++i) {
      const float want = p + row.rate * (row.to - p);
      const float got = AlphaAfter(row.to);
      EXPECT_NEAR(got, want, 1.0f / 255) << "frame " << i;
      p = got;
    }
  }
}

TEST_F(EdgeSmoothing, AStepFromOneToZeroPassesAtOnce) {
  AlphaAfter(1.0f, 4);
  EXPECT_NEAR(AlphaAfter(0.0f), 0.0f, 1e-6f);
}

TEST_F(EdgeSmoothing, AFadingKeyedPixelKeepsItsColour) {
  RunFrames(*h_, Flat(64, 36, 1.0f, 0.0f, 0.0f, 1.0f), 4, &t_);
  // Nearly gone, and in another colour: the copy keeps the red it last had.
  const Picture out = RunFrames(*h_, Flat(64, 36, 0.0f, 0.0f, 1.0f, 0.01f), 1, &t_);
  const float* c = out.At(32, 18);
  EXPECT_NEAR(c[3], 0.01f, 1.0f / 255);
  EXPECT_NEAR(c[0], c[3], 1.0f / 255);
  EXPECT_NEAR(c[2], 0.0f, 1e-6f);
}

// A pixel that is not opaque keeps its straight colour (rgb / a) through the
// smoothing, whether it takes it from this frame (alpha above 0.02) or, fading
// out, from the previous copy. Opaque pixels cannot tell rgb / a from rgb.
TEST_F(EdgeSmoothing, PixelsFadingFromPartCoverageKeepTheirStraightColour) {
  struct Straight {
    float r, g, b, a;
  };
  struct Case {
    const char* what;
    Straight before, now;
    Straight want;  // straight colour and smoothed alpha
  };
  const auto smoothstep = [](float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
  };
  // Alpha follows mix(before, now, 0.28 + smoothstep(0.1, 0.45, |now - before|)).
  const auto smoothed = [&](float before, float now) {
    const float k = std::clamp(0.28f + smoothstep(0.1f, 0.45f, std::fabs(now - before)), 0.0f, 1.0f);
    return before + (now - before) * k;
  };
  const Case cases[] = {
      {"half covered, thinning to 0.3", {0.6f, 0.3f, 0.9f, 0.5f}, {0.6f, 0.3f, 0.9f, 0.3f},
       {0.6f, 0.3f, 0.9f, smoothed(0.5f, 0.3f)}},
      {"quarter covered, thinning to 0.05", {1, 0, 0, 0.25f}, {1, 0, 0, 0.05f}, {1, 0, 0, smoothed(0.25f, 0.05f)}},
      {"quarter covered, nearly gone in another colour", {1, 0, 0, 0.25f}, {0, 0, 1, 0.01f},
       {1, 0, 0, smoothed(0.25f, 0.01f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto flat = [](const Straight& s) { return Flat(64, 36, s.r, s.g, s.b, s.a); };
    // Opaque first: the steps down to the first alpha (0.45 or more) then pass at once.
    RunFrames(*h_, Flat(64, 36, 0.5f, 0.5f, 0.5f, 1.0f), 1, &t_);
    RunFrames(*h_, flat(c.before), 2, &t_);
    const Picture out = RunFrames(*h_, flat(c.now), 1, &t_);
    const float* o = out.At(32, 18);
    // The copy is 8-bit: each premultiplied value within half a step, so the
    // straight colour within a step over alpha.
    const float q = 1.0f / 255;
    EXPECT_NEAR(o[3], c.want.a, q);
    ASSERT_GT(o[3], 0.0f);
    const float tol = 1.5f * q / o[3];
    EXPECT_NEAR(o[0] / o[3], c.want.r, tol);
    EXPECT_NEAR(o[1] / o[3], c.want.g, tol);
    EXPECT_NEAR(o[2] / o[3], c.want.b, tol);
  }
}

TEST_F(EdgeSmoothing, TheFirstTwoFramesAfterTurningOnAreNotSmoothed) {
  h_->Set("Edge_Smooth", 0.0f);
  AlphaAfter(0.5f, 3);
  h_->Set("Edge_Smooth", 0.8f);
  EXPECT_NEAR(AlphaAfter(0.6f), 0.6f, 1.0f / 255) << "first frame on";
  EXPECT_NEAR(AlphaAfter(0.5f), 0.5f, 1.0f / 255) << "second frame on";
  EXPECT_NEAR(AlphaAfter(0.6f), 0.5f + 0.28f * 0.1f, 1.0f / 255) << "third frame smooths";
}

TEST_F(EdgeSmoothing, ARenderScaleChangeRemakesTheCopyAndRestartsItsWarmUp) {
  AlphaAfter(0.5f, 4);
  EXPECT_NEAR(AlphaAfter(0.6f), 0.528f, 1.0f / 255);
  // 50 % of a 64 x 36 viewport is 32 x 18, smaller than the input: a new, smaller copy.
  h_->Set("Render_Scale", 3.0f);
  EXPECT_NEAR(AlphaAfter(0.5f), 0.5f, 1.0f / 255) << "no stale copy blended in";
  EXPECT_NEAR(AlphaAfter(0.6f), 0.6f, 1.0f / 255);
  EXPECT_NEAR(AlphaAfter(0.5f), 0.6f - 0.028f, 1.0f / 255);
}

TEST(MaskField, SmoothingInTimeStartsAfterTwoFramesOnAGridChange) {
  auto lib = ztest::LoadFixtureEffect("field");
  FrameHarness h(*lib, 96, 54);
  ASSERT_TRUE(h.ok());
  // Full frame: no input smoothing, so the field's luma shows the field smoothing alone.
  h.Set("Scope", 0.0f);
  h.Set("Edge_Smooth", 0.8f);
  double t = 1.0;
  auto lumaAfter = [&](float g) { return RunFrames(h, Flat(96, 54, g, g, g, 1.0f), 1, &t).At(48, 27)[3]; };
  // The first frame makes the grid too: small steps (below 0.06, blend 0.28) pass
  // whole in the first two frames and are smoothed from the third on.
  EXPECT_NEAR(lumaAfter(0.47f), 0.47f, 1e-3f) << "first frame";
  EXPECT_NEAR(lumaAfter(0.5f), 0.5f, 1e-3f) << "second frame: still no history";
  EXPECT_NEAR(lumaAfter(0.53f), 0.5f + 0.28f * 0.03f, 1e-3f) << "third frame smooths";
  for (int i = 0; i < 8; ++i) lumaAfter(0.5f);
  // A change of 0.05 blends at 0.28 + smoothstep(0.06, 0.35, 0.05) = 0.28.
  EXPECT_NEAR(lumaAfter(0.55f), 0.5f + 0.28f * 0.05f, 1e-3f);
  // A new aspect remakes the grid: two frames show the unsmoothed field of the frame.
  ASSERT_EQ(lib->Resize(h.instance(), 96, 64), FF_SUCCESS);
  EXPECT_NEAR(lumaAfter(0.5f), 0.5f, 1e-3f);
  EXPECT_NEAR(lumaAfter(0.55f), 0.55f, 1e-3f);
  EXPECT_NEAR(lumaAfter(0.5f), 0.55f - 0.28f * 0.05f, 1e-3f);
}

TEST(MaskField, NoNaNReachesTheFieldsFromParametersOrPictures) {
  auto lib = ztest::LoadFixtureEffect("field");
  FrameHarness h(*lib, 64, 36);
  ASSERT_TRUE(h.ok());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const char* names[] = {"Edge_Smooth", "Motion_Sens", "Motion_Decay", "Luma_Key", "Scope", "Mask_Source"};
  double t = 1.0;
  for (float bad : {nan, inf, -inf, 1e30f, -5.0f}) {
    for (const char* name : names) h.Set(name, bad);
    const Picture out = RunFrames(h, Flat(64, 36, 0.5f, 0.5f, 0.5f, 1.0f), 2, &t);
    EXPECT_TRUE(AllFinite(out)) << bad;
  }
  // A picture with NaN and infinite colours, and a host time that is not a number.
  const Picture poisoned = Picture::Make(64, 36, [&](int x, int, float* o) {
    o[0] = x % 3 == 0 ? nan : 0.5f;
    o[1] = x % 3 == 1 ? inf : 0.5f;
    o[2] = 0.5f;
    o[3] = x % 5 == 0 ? nan : 1.0f;
  });
  auto in = h.Upload(poisoned);
  EXPECT_EQ(h.Process(in, std::numeric_limits<double>::quiet_NaN()), FF_SUCCESS);
  EXPECT_TRUE(AllFinite(h.Read()));
  // Back to sane values: the temporal targets hold nothing that poisons later frames.
  h.Set("Edge_Smooth", 0.8f);
  h.Set("Scope", 1.0f);
  h.Set("Mask_Source", 0.0f);
  h.Set("Luma_Key", 0.12f);
  const Picture after = RunFrames(h, Flat(64, 36, 0.5f, 0.5f, 0.5f, 1.0f), 3, &t);
  EXPECT_TRUE(AllFinite(after));
  EXPECT_NEAR(after.At(32, 18)[0], 1.0f, 0.02f);
}

TEST(MaskField, EveryPassGivesItsObjectsBack) {
  const auto before = zhost::GlObjectCensus::Take();
  {
    auto lib = ztest::LoadFixtureEffect("reveal");
    FrameHarness h(*lib, 64, 36);
    ASSERT_TRUE(h.ok());
    h.Set("Motion_Mode", 1.0f);
    h.Set("Render_Scale", 3.0f);
    double t = 1.0;
    RunFrames(h, Flat(64, 36, 0.2f, 0.5f, 0.7f, 1.0f), 3, &t);
    RunFrames(h, Flat(64, 36, 0.7f, 0.5f, 0.2f, 0.5f), 2, &t);
  }
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

}  // namespace

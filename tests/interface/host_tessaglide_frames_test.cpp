// The Tessaglide picture, rendered through plugMain in a real context and read
// back from a float framebuffer. The host clock is deterministic here
// (FX_DEMO_CLOCK), so time = host time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "tests/support/FrameHarness.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

constexpr int kW = 192, kH = 108;

float Luma(const float* c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// Opaque cells of dark (luma 0.1) and bright (0.9) colour, far from any threshold.
Picture Checker(int w, int h, int cell) {
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const bool bright = ((x / cell) * 7 + (y / cell) * 3) % 5 < 2;
    const float g = bright ? 0.9f : 0.1f;
    o[0] = g * 1.1f > 1 ? 1 : g * 1.1f;
    o[1] = g;
    o[2] = g * 0.8f;
    o[3] = 1;
  });
}

Picture Uniform(int w, int h, float r, float g, float b, float a) {
  return Picture::Make(w, h, [&](int, int, float* o) {
    o[0] = r * a;
    o[1] = g * a;
    o[2] = b * a;
    o[3] = a;
  });
}

float MaxDifference(const Picture& a, const Picture& b) {
  float m = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) m = std::max(m, std::fabs(a.rgba[i] - b.rgba[i]));
  return m;
}

class Tessaglide : public ::testing::Test {
 protected:
  Picture Render(FrameHarness& h, const Picture& src, double t = 1.3) {
    auto in = h.Upload(src);
    EXPECT_EQ(h.Process(in, t), FF_SUCCESS);
    return h.Read();
  }
};

TEST_F(Tessaglide, AmountZeroIsTheLumaKeyOfEachPixel) {
  for (bool invert : {false, true}) {
    SCOPED_TRACE(invert ? "inverted" : "plain");
    FrameHarness h(kW, kH);
    h.Set("Amount", 0.0f);
    h.Set("Invert", invert ? 1.0f : 0.0f);
    const Picture src = Checker(kW, kH, 6);
    const Picture out = Render(h, src);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        float key = Luma(src.At(x, y)) > 0.5f ? 1.0f : 0.0f;
        if (invert) key = 1.0f - key;
        const float* o = out.At(x, y);
        if (std::fabs(o[0] - key) > 1e-3f || std::fabs(o[1] - key) > 1e-3f || std::fabs(o[2] - key) > 1e-3f ||
            std::fabs(o[3] - 1.0f) > 1e-4f)
          ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(Tessaglide, MixZeroIsTheSourceWhateverElseIsSet) {
  FrameHarness h(kW, kH);
  h.Set("Mix", 0.0f);
  h.Set("Amount", 1.0f);
  h.Set("Invert", 1.0f);
  h.Set("Threshold", 0.1f);
  h.Set("Volume_3D", 1.0f);
  const Picture src = Picture::Make(kW, kH, [](int x, int y, float* o) {
    const float a = 0.25f + 0.75f * static_cast<float>(y) / kH;
    o[0] = a * static_cast<float>(x) / kW;
    o[1] = a * 0.5f;
    o[2] = a * (1.0f - static_cast<float>(x) / kW);
    o[3] = a;
  });
  EXPECT_LT(MaxDifference(Render(h, src), src), 1e-4f);
}

struct ThresholdCase {
  float threshold;
  float grey;      // uniform source grey level (straight)
  float expected;  // output grey
  // The source's alpha. Above 1 is a float host's out-of-range picture, as an
  // upstream effect may leave it: its colour is the same grey, and the effect
  // takes its alpha as 1.
  float alpha = 1.0f;
};

class Thresholds : public Tessaglide, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(Thresholds, SoftBandOfPlusMinus003) {
  const ThresholdCase c = GetParam();
  FrameHarness h(64, 36);
  h.Set("Amount", 0.0f);
  h.Set("Threshold", c.threshold);
  const Picture out = Render(h, Uniform(64, 36, c.grey, c.grey, c.grey, c.alpha));
  const float* o = out.At(20, 10);
  EXPECT_NEAR(o[0], c.expected, 2e-3f);
  EXPECT_NEAR(o[1], c.expected, 2e-3f);
  EXPECT_NEAR(o[3], 1.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Edges, Thresholds,
                         ::testing::Values(ThresholdCase{0.0f, 0.0f, 0.5f}, ThresholdCase{0.0f, 0.031f, 1.0f},
                                           ThresholdCase{0.0f, 0.5f, 1.0f}, ThresholdCase{1.0f, 0.969f, 0.0f},
                                           ThresholdCase{1.0f, 0.5f, 0.0f}, ThresholdCase{1.0f, 1.0f, 0.5f},
                                           ThresholdCase{0.5f, 0.5f, 0.5f}, ThresholdCase{0.5f, 0.5f, 0.5f, 1.5f}));

TEST_F(Tessaglide, TransparentSourceGivesTransparentBlack) {
  FrameHarness h(64, 36);
  h.Set("Invert", 1.0f);  // would be white if alpha were ignored
  const Picture out = Render(h, Uniform(64, 36, 0, 0, 0, 0));
  for (float v : out.rgba) ASSERT_EQ(v, 0.0f);
}

// Recovers, for every pixel, the source coordinate its block was taken from:
// two renders of gentle ramps (in x, then in y) that stay inside the soft key
// band, so the grey level can be turned back into a coordinate.
struct Displacements {
  std::vector<float> dx, dy;
  std::vector<bool> valid;
};

Displacements MeasureDisplacements(float amount, double t) {
  constexpr float kBlock = 0.2f;
  Displacements d;
  d.dx.assign(kW * kH, 0);
  d.dy.assign(kW * kH, 0);
  d.valid.assign(kW * kH, true);
  for (int axis = 0; axis < 2; ++axis) {
    FrameHarness h(kW, kH);
    h.Set("Block", kBlock);
    h.Set("Amount", amount);
    const Picture ramp = Picture::Make(kW, kH, [&](int x, int y, float* o) {
      const float u = axis == 0 ? (x + 0.5f) / kW : (y + 0.5f) / kH;
      const float g = 0.475f + 0.05f * u;
      o[0] = o[1] = o[2] = g;
      o[3] = 1;
    });
    auto in = h.Upload(ramp);
    EXPECT_EQ(h.Process(in, t), FF_SUCCESS);
    const Picture out = h.Read();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float v = out.At(x, y)[0];
        // Invert v = t^2 (3 - 2t) by bisection, then the ramp.
        float lo = 0, hi = 1;
        for (int k = 0; k < 40; ++k) {
          const float m = 0.5f * (lo + hi);
          (m * m * (3 - 2 * m) < v ? lo : hi) = m;
        }
        const float luma = 0.47f + 0.06f * 0.5f * (lo + hi);
        const float q = (luma - 0.475f) / 0.05f;
        const float n = axis == 0 ? static_cast<float>(kW) : static_cast<float>(kH);
        const float self = axis == 0 ? (x + 0.5f) / kW : (y + 0.5f) / kH;
        const size_t i = static_cast<size_t>(y) * kW + x;
        // Samples clamped at the picture's edge carry no displacement information.
        if (q < 1.0f / n || q > 1.0f - 1.0f / n) d.valid[i] = false;
        (axis == 0 ? d.dx : d.dy)[i] = q - self;
      }
  }
  return d;
}

std::pair<int, int> BlockOf(int x, int y) {
  const float aspect = static_cast<float>(kW) / kH;
  const float px = (x + 0.5f) / kW * aspect, py = (y + 0.5f) / kH;
  return {static_cast<int>(std::floor(px / 0.2f)), static_cast<int>(std::floor(py / 0.2f))};
}

TEST_F(Tessaglide, EveryPixelOfABlockMovesByOneVectorAndBlocksMoveApart) {
  const Displacements d = MeasureDisplacements(1.0f, 2.2);
  std::map<std::pair<int, int>, std::pair<float, float>> first;
  int checked = 0, differing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const size_t i = static_cast<size_t>(y) * kW + x;
      if (!d.valid[i]) continue;
      const auto b = BlockOf(x, y);
      auto it = first.find(b);
      if (it == first.end()) {
        first[b] = {d.dx[i], d.dy[i]};
        continue;
      }
      ++checked;
      EXPECT_NEAR(d.dx[i], it->second.first, 2e-3f) << "block " << b.first << "," << b.second;
      EXPECT_NEAR(d.dy[i], it->second.second, 2e-3f) << "block " << b.first << "," << b.second;
      if (::testing::Test::HasFailure()) return;
    }
  ASSERT_GT(checked, kW * kH / 3);
  // Displacements stay within one block edge and differ between neighbours.
  const float aspect = static_cast<float>(kW) / kH;
  int pairs = 0;
  for (const auto& [b, v] : first) {
    EXPECT_LE(std::fabs(v.first), 0.2f / aspect + 1e-3f);
    EXPECT_LE(std::fabs(v.second), 0.2f + 1e-3f);
    auto right = first.find({b.first + 1, b.second});
    if (right == first.end()) continue;
    ++pairs;
    if (std::fabs(right->second.first - v.first) + std::fabs(right->second.second - v.second) > 4e-3f) ++differing;
  }
  ASSERT_GT(pairs, 10);
  EXPECT_GE(differing, pairs * 8 / 10) << "neighbouring blocks move independently";
}

// The hashes as the common prelude defines them, in the shader's float steps.
float Fract(float v) { return v - std::floor(v); }
float Hash21(float px, float py) {
  float q[3] = {Fract(px * 0.1031f), Fract(py * 0.1031f), Fract(px * 0.1031f)};
  const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
  for (float& c : q) c += d;
  return Fract((q[0] + q[1]) * q[2]);
}
std::pair<float, float> Hash22(float px, float py) {
  float q[3] = {Fract(px * 0.1031f), Fract(py * 0.1030f), Fract(px * 0.0973f)};
  const float d = q[0] * (q[1] + 33.33f) + q[1] * (q[2] + 33.33f) + q[2] * (q[0] + 33.33f);
  for (float& c : q) c += d;
  return {Fract((q[0] + q[1]) * q[2]), Fract((q[0] + q[2]) * q[1])};
}

// Which blocks jump and how far, block by block, against the effect's rule:
// block bid at clock step t jumps when hash21(bid + t) < Amount, by
// (hash22(bid + 1.7 t) - 0.5) x Block x 2, the x part in aspect space. The
// shape tests pass any seed; these numbers pass only the rule's.
struct JumpCase {
  float amount;
  double time;  // Rate 2: the clock step is floor(2 time)
};

class Jumps : public Tessaglide, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(Jumps, EachBlockJumpsByTheHashOfItsSeed) {
  const JumpCase c = GetParam();
  const Displacements d = MeasureDisplacements(c.amount, c.time);
  const float t = std::floor(static_cast<float>(c.time) * 2.0f);
  const float aspect = static_cast<float>(kW) / kH;
  int checked = 0, jumped = 0, wrong = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const size_t i = static_cast<size_t>(y) * kW + x;
      if (!d.valid[i]) continue;
      const auto b = BlockOf(x, y);
      const float bx = static_cast<float>(b.first), by = static_cast<float>(b.second);
      const float pick = Hash21(bx + t, by + t);
      if (std::fabs(pick - c.amount) < 1e-4f) continue;  // on the edge of the choice
      float ex = 0, ey = 0;
      if (pick < c.amount) {
        const auto h = Hash22(bx + t * 1.7f, by + t * 1.7f);
        ex = (h.first - 0.5f) * 0.2f * 2.0f / aspect;
        ey = (h.second - 0.5f) * 0.2f * 2.0f;
        ++jumped;
      }
      ++checked;
      if ((std::fabs(d.dx[i] - ex) > 3e-3f || std::fabs(d.dy[i] - ey) > 3e-3f) && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " block " << b.first << "," << b.second << " moved by "
                      << d.dx[i] << "," << d.dy[i] << ", the rule says " << ex << "," << ey;
    }
  ASSERT_GT(checked, kW * kH / 3);
  EXPECT_GT(jumped, 0);
  EXPECT_EQ(wrong, 0);
}

// Every block at Amount 1; about half of them at 0.5, on another step.
INSTANTIATE_TEST_SUITE_P(Seeds, Jumps, ::testing::Values(JumpCase{1.0f, 2.2}, JumpCase{0.5f, 5.1}),
                         [](const auto& info) { return info.param.amount == 1.0f ? "every_block" : "half"; });

TEST_F(Tessaglide, AmountZeroMovesNothing) {
  const Displacements d = MeasureDisplacements(0.0f, 2.2);
  for (size_t i = 0; i < d.dx.size(); ++i) {
    if (!d.valid[i]) continue;
    ASSERT_NEAR(d.dx[i], 0.0f, 2e-3f);
    ASSERT_NEAR(d.dy[i], 0.0f, 2e-3f);
  }
}

TEST_F(Tessaglide, RateZeroNeverChangesThePattern) {
  FrameHarness h(kW, kH);
  h.Set("Rate", 0.0f);
  h.Set("Amount", 0.6f);
  const Picture src = Checker(kW, kH, 3);
  auto in = h.Upload(src);
  Picture first;
  for (double t : {0.1, 0.9, 7.3, 250.0}) {
    ASSERT_EQ(h.Process(in, t), FF_SUCCESS);
    const Picture out = h.Read();
    if (first.rgba.empty())
      first = out;
    else
      EXPECT_EQ(MaxDifference(first, out), 0.0f) << "t = " << t;
  }
}

TEST_F(Tessaglide, SameHostTimeSamePictureAndTheClockStepsThePattern) {
  FrameHarness h(kW, kH);
  h.Set("Amount", 0.6f);  // Rate 2: a new pattern every half second
  auto in = h.Upload(Checker(kW, kH, 3));
  ASSERT_EQ(h.Process(in, 3.3), FF_SUCCESS);
  const Picture a = h.Read();
  ASSERT_EQ(h.Process(in, 3.4), FF_SUCCESS);  // same step
  const Picture sameStep = h.Read();
  ASSERT_EQ(h.Process(in, 5.1), FF_SUCCESS);  // another step
  const Picture b = h.Read();
  ASSERT_EQ(h.Process(in, 3.3), FF_SUCCESS);
  const Picture again = h.Read();
  EXPECT_EQ(MaxDifference(a, again), 0.0f);
  EXPECT_EQ(MaxDifference(a, sameStep), 0.0f);
  EXPECT_GT(MaxDifference(a, b), 0.5f);
}

TEST_F(Tessaglide, WildParameterValuesStillGiveValidPremultipliedPixels) {
  const float wild[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
  const char* ranges[] = {"Threshold", "Block", "Amount", "Rate", "Volume_3D", "Mix", "Motion", "Studio_3D",
                          "Inertia", "Luma_Key"};
  for (float v : wild) {
    SCOPED_TRACE(v);
    FrameHarness h(64, 36);
    for (const char* name : ranges) h.Set(name, v);
    const Picture out = Render(h, Checker(64, 36, 4), 2.0);
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
      const float a = out.rgba[i + 3];
      ASSERT_TRUE(a >= 0.0f && a <= 1.0f) << "alpha " << a;
      for (int c = 0; c < 3; ++c) ASSERT_TRUE(out.rgba[i + c] >= 0.0f && out.rgba[i + c] <= a) << out.rgba[i + c];
    }
  }
}

}  // namespace

// A range parameter a host sets to an infinity or NaN counts as absent where
// the frame reads it: each reader uses its fallback, so the frames equal those
// drawn with the fallback value itself. Every case also renders a value away
// from the fallback to show that its scene depends on the parameter at all.
// Programs build at once here (no background compiling), so equal settings
// give equal frames. Motion and Inertia reach the main program as uniforms
// too, so their rows also show that the programs read the default instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

constexpr int kW = 64, kH = 36;

struct FallbackCase {
  const char* parameter;
  float fallback;
  float elsewhere;  // a value whose frames differ from the fallback's
  std::vector<std::pair<const char*, float>> scene;  // the other knobs that make it matter
  int frames = 8;
  double step = 1.0 / 30.0;  // host seconds per frame
};

Picture Render(const FallbackCase& c, float value) {
  FrameHarness h(kW, kH);
  EXPECT_TRUE(h.ok());
  if (!h.ok()) return {};
  for (const auto& [name, v] : c.scene) h.Set(name, v);
  h.Set(c.parameter, value);
  Picture last;
  for (int f = 0; f < c.frames; ++f) {
    const auto input = h.Upload(ztest::MovingFigure(kW, kH, 2 * f));
    EXPECT_EQ(h.Process(input, 0.5 + f * c.step), FF_SUCCESS);
    last = h.Read();
  }
  return last;
}

float MaxDifference(const Picture& a, const Picture& b) {
  if (a.rgba.size() != b.rgba.size()) return std::numeric_limits<float>::infinity();
  float m = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    const float d = std::fabs(a.rgba[i] - b.rgba[i]);
    m = std::isnan(d) ? std::numeric_limits<float>::infinity() : std::max(m, d);
  }
  return m;
}

class NonFiniteValues : public ::testing::TestWithParam<FallbackCase> {
 protected:
  static void SetUpTestSuite() { ztest::Context(); }
};

TEST_P(NonFiniteValues, DrawWhatTheFallbackDraws) {
  const FallbackCase& c = GetParam();
  const Picture expected = Render(c, c.fallback);
  ASSERT_GT(MaxDifference(Render(c, c.elsewhere), expected), 0.02f)
      << "the scene does not show " << c.parameter;
  const float inf = std::numeric_limits<float>::infinity();
  for (float bad : {inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(bad);
    EXPECT_LE(MaxDifference(Render(c, bad), expected), 1e-6f);
  }
}

const std::pair<const char*, float> kPerson{"Scope", 1.0f};
const std::pair<const char*, float> kDigital{"Material", 11.0f};

// Each fallback is what the frame reads for a parameter that is not there.
INSTANTIATE_TEST_SUITE_P(
    Parameters, NonFiniteValues,
    ::testing::Values(FallbackCase{"Luma_Key", 0.12f, 0.6f, {kPerson, {"Mask_Source", 1.0f}}},
                      FallbackCase{"Edge_Smooth", 0.8f, 0.0f, {kPerson}},
                      // The reveal's fallbacks; the motion field's own (0.5, 0.9) do not
                      // reach this scene's picture (full frame, no debris).
                      FallbackCase{"Motion_Sens", 0.6f, 0.0f, {{"Motion_Mode", 1.0f}}},
                      FallbackCase{"Motion_Decay", 0.92f, 0.0f, {{"Motion_Mode", 1.0f}}},
                      FallbackCase{"Motion", 1.0f, 0.3f, {{"Motion_Mode", 1.0f}}},
                      FallbackCase{"Inertia", 1.0f, 0.0f, {kPerson}},
                      // Debris programs start and get their first draws one a frame, so
                      // pieces are born only after a few frames.
                      FallbackCase{"Debris", 0.0f, 1.0f, {kPerson, kDigital}, 16},
                      FallbackCase{"Collide", 1.0f, 0.0f, {kPerson, kDigital, {"Debris", 1.0f}}, 16},
                      // Solid plates fall fastest; at the longest frame interval (1/15 s)
                      // the first reach the floor within a dozen frames.
                      FallbackCase{"Ground", 1.0f, 0.0f, {kPerson, {"Material", 3.0f}, {"Debris", 1.0f}}, 14, 1.0 / 15.0}),
    [](const auto& info) { return std::string(info.param.parameter); });

}  // namespace

// Every mix of features the framework offers, a few frames each: after every
// frame the host's GL state is as it was and every pixel is a valid
// premultiplied colour without NaN; after the instance is gone, every GL object
// it made is gone too. A new feature is one more row in the table.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "host/GlObjectCensus.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

struct Mix {
  const char* name;
  std::vector<std::pair<const char*, float>> params;
  // The host's viewport, larger than its 64 x 36 framebuffer when a row needs a
  // large render size (only the framebuffer's pixels are drawn).
  int viewportWidth = 64, viewportHeight = 36;
};

// Label indices: Motion_Mode 1 "Motion"; Scope 1 "Person"; Render_Scale 3 "50%";
// Material 1 "Auto", 2..11 the ten materials.
std::vector<Mix> Mixes() {
  std::vector<Mix> rows = {
      {"default", {}},
      {"motion_reveal", {{"Motion_Mode", 1}, {"Motion", 1}, {"Motion_Sens", 1}}},
      {"inertia_per_pixel", {{"Inertia", 2}}},
      // Above 4 million render pixels the displacement is low-passed once per frame.
      {"inertia_low_pass", {{"Inertia", 2}}, 2400, 1800},
      {"studio_3d", {{"Studio_3D", 1}, {"Scope", 1}}},
      {"volume_3d", {{"Volume_3D", 1}, {"Scope", 1}}},
      {"edge_smoothing_person", {{"Scope", 1}, {"Edge_Smooth", 1}}},
      {"render_scale_50", {{"Render_Scale", 3}, {"Debris", 0}}},
      {"render_scale_50_debris", {{"Render_Scale", 3}, {"Debris", 1}, {"Material", 2}}},
      {"everything", {{"Motion_Mode", 1}, {"Inertia", 2}, {"Studio_3D", 1}, {"Volume_3D", 1}, {"Scope", 1},
                      {"Edge_Smooth", 1}, {"Render_Scale", 3}, {"Debris", 1}, {"Material", 1}}},
  };
  static const char* const kDebrisRows[] = {"debris_auto",     "debris_fragment", "debris_solid",
                                            "debris_leaf_paper", "debris_water",  "debris_viscous",
                                            "debris_gas_fire", "debris_light",    "debris_sparks",
                                            "debris_sand_dust", "debris_digital"};
  for (int m = 1; m <= 11; ++m)
    rows.push_back({kDebrisRows[m - 1], {{"Debris", 1}, {"Material", static_cast<float>(m)}, {"Scope", 1}}});
  return rows;
}

// A keyed figure of saturated colours that moves across a transparent background.
Picture Figure(int w, int h, int step) {
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const float dx = (x - 0.3f * w - 2.5f * step) / (0.22f * w), dy = (y - 0.5f * h) / (0.4f * h);
    const float a = std::clamp(1.4f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
    const int band = (x / 6 + y / 6) % 3;
    o[0] = band == 0 ? a : 0.0f;
    o[1] = band == 1 ? a : 0.2f * a;
    o[2] = band == 2 ? a : 0.0f;
    o[3] = a;
  });
}

// Empty when every pixel is a finite premultiplied colour.
std::string FirstInvalidPixel(const Picture& p) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const float* o = p.At(x, y);
      bool ok = std::isfinite(o[3]) && o[3] >= 0.0f && o[3] <= 1.0f;
      for (int c = 0; c < 3 && ok; ++c) ok = std::isfinite(o[c]) && o[c] >= 0.0f && o[c] <= o[3] + 1e-5f;
      if (!ok)
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " = " + std::to_string(o[0]) + " " +
               std::to_string(o[1]) + " " + std::to_string(o[2]) + " " + std::to_string(o[3]);
    }
  return "";
}

class FeatureMix : public ::testing::TestWithParam<Mix> {};

TEST_P(FeatureMix, FramesStayValidAndEverythingIsGivenBack) {
  const Mix& mix = GetParam();
  ztest::Context();
  const zhost::GlObjectCensus before = zhost::GlObjectCensus::Take();
  {
    FrameHarness h(64, 36);
    ASSERT_TRUE(h.ok());
    h.SetViewport(0, 0, mix.viewportWidth, mix.viewportHeight);
    for (const auto& [name, value] : mix.params) h.Set(name, value);
    for (int step = 0; step < 4; ++step) {
      SCOPED_TRACE(step);
      auto in = h.Upload(Figure(64, 36, step));
      ASSERT_EQ(h.Process(in, 0.1 + step / 30.0), FF_SUCCESS);
      ASSERT_EQ(h.lastStateProblem(), "");
      EXPECT_EQ(FirstInvalidPixel(h.Read()), "");
    }
  }
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

INSTANTIATE_TEST_SUITE_P(Table, FeatureMix, ::testing::ValuesIn(Mixes()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

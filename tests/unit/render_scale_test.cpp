// Render scale and the sizes derived from it.
#include <gtest/gtest.h>

#include <limits>

#include "pipeline/RenderScale.h"

namespace {

struct ScaleCase {
  float option;
  int32_t vw, vh;
  float scale;
  int32_t rw, rh;
};

class RenderScaleCases : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(RenderScaleCases, ScaleAndSize) {
  const ScaleCase& c = GetParam();
  const float s = zyk::RenderScale(c.option, c.vw, c.vh);
  EXPECT_NEAR(s, c.scale, 1e-6f);
  int32_t rw = 0, rh = 0;
  zyk::RenderSize(c.vw, c.vh, s, &rw, &rh);
  EXPECT_EQ(rw, c.rw);
  EXPECT_EQ(rh, c.rh);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderScaleCases,
    ::testing::Values(ScaleCase{0, 1920, 1080, 1.0f, 1920, 1080},   // Auto at HD: direct
                      ScaleCase{0, 3840, 2160, 1.0f, 3840, 2160},   // Auto keeps 4K
                      ScaleCase{0, 5120, 2880, 0.75f, 3840, 2160},  // above: as many pixels as 4K
                      ScaleCase{0, 7680, 4320, 0.5f, 3840, 2160},
                      ScaleCase{0, 4800, 2700, 0.8f, 3840, 2160},
                      // The band between 4K and the threshold (sqrt(8294400 / p) >= 0.92,
                      // up to p = 9 799 621) is drawn direct; the first pixel count above
                      // it is drawn at 0.92 and stretched.
                      ScaleCase{0, 4096, 2160, 1.0f, 4096, 2160},  // DCI 4K: 0.968 would soften it
                      ScaleCase{0, 4096, 2392, 1.0f, 4096, 2392},
                      ScaleCase{0, 4096, 2393, 0.9199011f, 3768, 2201},
                      ScaleCase{0, 4173, 2348, 1.0f, 4173, 2348},
                      ScaleCase{0, 4174, 2348, 0.9199563f, 3840, 2160},
                      ScaleCase{0, 9799621, 1, 1.0f, 9799621, 16},  // the last count drawn direct
                      ScaleCase{0, 9799622, 1, 0.92f, 9015652, 16},  // the first one scaled
                      ScaleCase{0, 1, 1, 1.0f, 16, 16},
                      ScaleCase{1, 7680, 4320, 1.0f, 7680, 4320},  // Full
                      ScaleCase{2, 1920, 1080, 0.75f, 1440, 810},
                      ScaleCase{3, 1920, 1080, 0.5f, 960, 540},
                      ScaleCase{3, 20, 20, 0.5f, 16, 16},  // never below 16
                      ScaleCase{3, 1921, 1081, 0.5f, 961, 541},  // halves away from zero
                      ScaleCase{2.6f, 1920, 1080, 0.5f, 960, 540},  // rounded index
                      // An index half-way between two entries goes away from zero.
                      ScaleCase{0.5f, 7680, 4320, 1.0f, 7680, 4320},  // Full, not Auto's 0.5
                      ScaleCase{1.5f, 1920, 1080, 0.75f, 1440, 810},
                      ScaleCase{2.5f, 1920, 1080, 0.5f, 960, 540},
                      ScaleCase{3.5f, 1920, 1080, 1.0f, 1920, 1080},  // index 4: Auto
                      ScaleCase{-0.5f, 7680, 4320, 0.5f, 3840, 2160},  // index -1: Auto
                      ScaleCase{0.49f, 7680, 4320, 0.5f, 3840, 2160},  // index 0: Auto
                      ScaleCase{3, 32, 32, 0.5f, 16, 16},  // the floor of 16 met exactly
                      ScaleCase{3, 31, 33, 0.5f, 16, 17},  // 15.5 rounds up to it, 16.5 above it
                      ScaleCase{4, 1920, 1080, 1.0f, 1920, 1080},  // unknown index is Auto
                      ScaleCase{-1, 1920, 1080, 1.0f, 1920, 1080},
                      ScaleCase{kNaN, 1920, 1080, 1.0f, 1920, 1080},
                      ScaleCase{1e30f, 1920, 1080, 1.0f, 1920, 1080}));

TEST(FieldGrid, HeightFollowsTheViewportAspect) {
  EXPECT_EQ(zyk::FieldGridHeight(1920, 1080), 270);
  EXPECT_EQ(zyk::FieldGridHeight(1920, 1200), 300);
  EXPECT_EQ(zyk::FieldGridHeight(1280, 720), 270);
  EXPECT_EQ(zyk::FieldGridHeight(1, 1), 480);
  EXPECT_EQ(zyk::FieldGridHeight(0, 0), 480);
  EXPECT_EQ(zyk::FieldGridHeight(16384, 16), 16);
}

}  // namespace

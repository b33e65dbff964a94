// Every mix of features the framework offers, a few frames each: after every
// frame the host's GL state is as it was and every pixel is a valid
// premultiplied colour without NaN; after the instance is gone, every GL object
// it made is gone too. A new feature is one more row in the shared table.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "host/GlObjectCensus.h"
#include "tests/support/FeatureMixes.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

using Mix = ztest::FeatureMix;
using ztest::MovingFigure;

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
      auto in = h.Upload(MovingFigure(64, 36, step));
      ASSERT_EQ(h.Process(in, 0.1 + step / 30.0), FF_SUCCESS);
      ASSERT_EQ(h.lastStateProblem(), "");
      EXPECT_EQ(FirstInvalidPixel(h.Read()), "");
    }
  }
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

INSTANTIATE_TEST_SUITE_P(Table, FeatureMix, ::testing::ValuesIn(ztest::FeatureMixes()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

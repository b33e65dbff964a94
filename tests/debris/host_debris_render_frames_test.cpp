// The debris drawing through plugMain: every material gives valid frames and
// gives back what it made, the pieces show where the picture lets them, and the
// composite stays inside the host's viewport whatever the render size and shape.
// The harness checks the host's GL state after every frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/GlObjectCensus.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;
using ztest::SwingX;
using ztest::WhiteDisc;

// Every pixel in the rectangle a valid premultiplied colour; the first few faults reported.
void ExpectValid(const Picture& p, int x0, int y0, int w, int h, const std::string& what) {
  int bad = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const float* c = p.At(x, y);
      bool ok = std::isfinite(c[3]) && c[3] >= 0.0f && c[3] <= 1.0f;
      for (int k = 0; k < 3; ++k) ok = ok && std::isfinite(c[k]) && c[k] >= 0.0f && c[k] <= c[3] + 1e-6f;
      if (!ok && bad++ < 3)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " = " << c[0] << " " << c[1] << " " << c[2] << " "
                      << c[3];
    }
}

class DebrisRenderFrames : public ::testing::Test {
 protected:
  void SetUp() override { ztest::Context(); }
  void TearDown() override { ztest::ResetFixture(); }
};

TEST_F(DebrisRenderFrames, EveryMaterialGivesValidFramesAndGivesBackEverything) {
  const auto before = zhost::GlObjectCensus::Take();
  // Auto, then the ten materials.
  for (int material = 1; material <= 11; ++material) {
    SCOPED_TRACE("Material " + std::to_string(material));
    FrameHarness h(96, 54);
    h.Set("Material", float(material));
    h.Set("Debris", 1.0f);
    h.Set("Scope", 1.0f);  // Person: the figure's silhouette is where pieces break off
    for (int f = 0; f < 12; ++f) {
      auto in = h.Upload(WhiteDisc(96, 54, SwingX(f * 3), 0.5f));
      ASSERT_EQ(h.Process(in, f / 60.0), FF_SUCCESS);
      ExpectValid(h.Read(), 0, 0, 96, 54, "frame " + std::to_string(f));
    }
  }
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

// Water drips from the underside of a figure that has moved and show below it,
// where the picture is transparent.
TEST_F(DebrisRenderFrames, DripsShowWhereThePictureIsTransparent) {
  auto lib = ztest::LoadFixtureEffect("debris-alpha");
  ASSERT_TRUE(lib);
  const int w = 160, h = 100;
  FrameHarness on(*lib, w, h), off(*lib, w, h);
  on.Set("Material", 5.0f);  // Water
  on.Set("Debris", 1.0f);
  off.Set("Material", 0.0f);
  int shown = 0;
  for (int f = 0; f < 120 && shown == 0; ++f) {
    const Picture figure = WhiteDisc(w, h, SwingX(f), 0.6f);
    auto inOn = on.Upload(figure);
    auto inOff = off.Upload(figure);
    ASSERT_EQ(on.Process(inOn, f / 60.0), FF_SUCCESS);
    ASSERT_EQ(off.Process(inOff, f / 60.0), FF_SUCCESS);
    const Picture a = on.Read(), b = off.Read();
    ExpectValid(a, 0, 0, w, h, "frame " + std::to_string(f));
    // Above the floor's shadow rows, over the transparent part of the picture,
    // the debris frame differs from the plain one only where a piece is drawn.
    for (int y = 10; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (b.At(x, y)[3] < 1.0f && std::fabs(a.At(x, y)[3] - b.At(x, y)[3]) > 0.05f) ++shown;
  }
  EXPECT_GT(shown, 0) << "no drip drawn within two seconds";
}

// The composite scales the effect picture to the host's viewport, wherever it
// is in the framebuffer and whatever render size this frame has.
TEST_F(DebrisRenderFrames, StaysInsideTheViewportWhateverItsSizeShapeAndRenderScale) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{120, 68}, {4000, 100}, {72, 128}};
  const float sentinel[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  const auto before = zhost::GlObjectCensus::Take();
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    const int fw = s.w + 9, fh = s.h + 7, x0 = 5, y0 = 3;
    FrameHarness h(fw, fh);
    h.SetViewport(x0, y0, s.w, s.h);
    h.Set("Material", 11.0f);  // Digital
    h.Set("Debris", 1.0f);
    for (int f = 0; f < 8; ++f) {
      h.Set("Render_Scale", float(f % 4));  // Auto, Full, 75%, 50%: a new render size every frame
      h.Clear(sentinel[0], sentinel[1], sentinel[2], sentinel[3]);
      auto in = h.Upload(WhiteDisc(s.w, s.h, SwingX(f * 5), 0.5f));
      ASSERT_EQ(h.Process(in, f / 60.0), FF_SUCCESS);
      const Picture out = h.Read();
      ExpectValid(out, x0, y0, s.w, s.h, "inside, frame " + std::to_string(f));
      int outside = 0;
      for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
          if (x >= x0 && x < x0 + s.w && y >= y0 && y < y0 + s.h) continue;
          const float* c = out.At(x, y);
          for (int k = 0; k < 4; ++k) outside += c[k] != sentinel[k];
        }
      EXPECT_EQ(outside, 0) << "frame " << f;
    }
  }
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

}  // namespace

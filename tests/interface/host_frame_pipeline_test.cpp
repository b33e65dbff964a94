// The frame around the effect: bad frames, odd viewports and inputs, render
// scale, the shared pool and what is given back afterwards.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "host/GlObjectCensus.h"
#include "pipeline/RenderScale.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"
#include "tests/support/Scenes.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

// Plays the part of a host: a FrameHarness makes an instance over a framebuffer, options are set,
// a picture is uploaded, Process draws a frame and Read brings the pixels back. The tests then
// judge the returned status, the pixels, the captured log, or the change in GL objects and texture
// bytes between two counts. Special fixture effects write inner values such as the render size or
// the beat clock into the picture, so that these can be read as colours. Options that an instance
// reads in its constructor have to be set before its harness is made.
Picture Smooth(int w, int h) {
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    o[0] = static_cast<float>(x) / w;
    o[1] = static_cast<float>(y) / h;
    o[2] = 0.5f + 0.5f * std::sin(0.05f * x);
    o[3] = 1;
  });
}

TEST(BadFrames, MissingInputFailsAndDrawsNothing) {
  FrameHarness h(64, 36);
  ASSERT_TRUE(h.ok());
  h.Set("Mix", 0.0f);
  h.Clear(0.2f, 0.4f, 0.6f, 0.8f);
  FFGLTextureStruct* none[1] = {nullptr};
  ProcessOpenGLStruct noInputs{0, nullptr, 0};
  ProcessOpenGLStruct nullList{1, nullptr, 0};
  ProcessOpenGLStruct nullEntry{1, none, 0};
  // The three frames differ in where the input is missing: a count of zero, a count of one without
  // a list, and a list whose single entry is null.
  for (ProcessOpenGLStruct* f : {&noInputs, &nullList, &nullEntry}) EXPECT_EQ(h.ProcessRaw(f), FF_FAIL);
  const Picture out = h.Read();
  // The framebuffer must still hold the clear colour from before the failed calls. Four floats
  // make a pixel, so i is its red and i + 3 its alpha.
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    ASSERT_FLOAT_EQ(out.rgba[i], 0.2f);
    ASSERT_FLOAT_EQ(out.rgba[i + 3], 0.8f);
  }
}

// A white 70 x 40 picture sits in a 128 x 128 texture whose remainder is red. White and red differ
// only in green and blue, so those two channels are checked: any padding mixed into a pixel pulls
// them below 1.
TEST(Inputs, OnlyThePictureShowsFromALargerAllocation) {
  const float red[4] = {1, 0, 0, 1};
  for (float mix : {0.0f, 1.0f}) {
    SCOPED_TRACE(mix);
    FrameHarness h(96, 54);
    h.Set("Mix", mix);
    h.Set("Amount", 1.0f);
    h.Set("Block", 0.4f);  // blocks reach far past the picture's edges
    auto in = h.Upload(ztest::Grey(70, 40, 1.0f), 128, 128, red);
    ASSERT_EQ(h.Process(in, 1.7), FF_SUCCESS);
    const Picture out = h.Read();
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
      ASSERT_NEAR(out.rgba[i + 1], 1.0f, 1e-3f) << "padding leaked at pixel " << i / 4;
      ASSERT_NEAR(out.rgba[i + 2], 1.0f, 1e-3f);
    }
  }
}

// One instance lives through all the steps, so whatever it sized for the previous frame has to
// cope with the next. Only the status is checked, not the pixels.
TEST(Inputs, ResizesAndChangingInputSizesBetweenFrames) {
  FrameHarness h(256, 256);
  ASSERT_TRUE(h.ok());
  struct Step {
    int vw, vh, iw, ih, hw, hh;
  };
  // Each row gives the viewport, the picture and the allocation around it. The second, for
  // example, draws a 50 x 70 picture from a 64 x 128 texture into 200 x 200. No viewport exceeds
  // the 256 x 256 framebuffer.
  const Step steps[] = {{256, 144, 256, 144, 256, 144}, {200, 200, 50, 70, 64, 128}, {17, 3, 300, 100, 512, 128},
                        {256, 256, 8, 8, 8, 8},         {128, 72, 1, 1, 1, 1},       {256, 160, 256, 144, 256, 256}};
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n++);
    // The plug-in's own idea of the size and the viewport used for the frame are set separately,
    // so both must change in each step.
    ztest::Plugin().Resize(h.instance(), static_cast<uint32_t>(s.vw), static_cast<uint32_t>(s.vh));
    h.SetViewport(0, 0, s.vw, s.vh);
    auto in = h.Upload(Smooth(s.iw, s.ih), s.hw, s.hh);
    EXPECT_EQ(h.Process(in, 0.5 * n), FF_SUCCESS);
  }
}

TEST(Viewports, OnePixelAndHuge) {
  {
    FrameHarness h(1, 1);
    auto in = h.Upload(Smooth(4, 4));
    EXPECT_EQ(h.Process(in, 0.1), FF_SUCCESS);
    const Picture out = h.Read();
    // Colour may not exceed alpha, as premultiplied output requires; the small margin is for float
    // rounding.
    EXPECT_LE(out.rgba[0], out.rgba[3] + 1e-6f);
  }
  {
    // A 16384 x 16384 viewport over a small framebuffer: the plug-in sees the
    // huge size (render scale Auto draws 2880 x 2880 and stretches it).
    FrameHarness h(64, 64, GL_RGBA8);
    ztest::Plugin().Resize(h.instance(), 16384, 16384);
    h.SetViewport(0, 0, 16384, 16384);
    auto in = h.Upload(Smooth(64, 64));
    EXPECT_EQ(h.Process(in, 0.1), FF_SUCCESS);
  }
}

// Bilinear sample of a picture at output pixel (x, y) when it is stretched by 2.
void Upsampled(const Picture& p, int x, int y, float* o) {
  // Pixel centres lie at half positions, so output x = 1 gives sx = 0.25: three quarters of texel
  // 0 and one quarter of texel 1.
  const float sx = (x + 0.5f) / 2.0f - 0.5f, sy = (y + 0.5f) / 2.0f - 0.5f;
  // At x = 0, sx is -0.25. Floor gives x0 = -1 and fx = 0.75, whereas a bare cast would give 0 and
  // a negative weight.
  const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
  const float fx = sx - x0, fy = sy - y0;
  auto at = [&](int xx, int yy) {
    // Neighbours outside the picture repeat its edge, like clamp-to-edge sampling. At x = 0 both
    // -1 and 0 read texel 0.
    xx = std::min(std::max(xx, 0), p.width - 1);
    yy = std::min(std::max(yy, 0), p.height - 1);
    return p.At(xx, yy);
  };
  for (int c = 0; c < 4; ++c)
    o[c] = (at(x0, y0)[c] * (1 - fx) + at(x0 + 1, y0)[c] * fx) * (1 - fy) +
           (at(x0, y0 + 1)[c] * (1 - fx) + at(x0 + 1, y0 + 1)[c] * fx) * fy;
}

// Option 3 on a 320 x 180 output should equal a direct 160 x 90 drawing stretched by two. The
// first harness makes that small drawing with option 1, and Upsampled does the stretching on the
// CPU. Input, Amount and time have to match in both runs, or the pictures would differ for other
// reasons.
TEST(RenderScale, HalfDrawsHalfSizeAndStretches) {
  const Picture src = Smooth(160, 90);
  Picture small;
  {
    FrameHarness h(160, 90);
    h.Set("Render_Scale", 1.0f);
    h.Set("Amount", 0.7f);
    auto in = h.Upload(src);
    ASSERT_EQ(h.Process(in, 2.0), FF_SUCCESS);
    small = h.Read();
  }
  FrameHarness h(320, 180);
  h.Set("Render_Scale", 3.0f);
  h.Set("Amount", 0.7f);
  auto in = h.Upload(src);
  ASSERT_EQ(h.Process(in, 2.0), FF_SUCCESS);
  const Picture big = h.Read();
  // Deviating channel values are counted and reported once; an expectation per value could print
  // 230400 failures.
  int bad = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x) {
      float e[4];
      Upsampled(small, x, y, e);
      for (int c = 0; c < 4; ++c)
        if (std::fabs(big.At(x, y)[c] - e[c]) > 3.0f / 255.0f) ++bad;
    }
  EXPECT_EQ(bad, 0);
}

// The fixture effect writes the size it draws at, divided by 1024, into red and green. On 320 x
// 180, option 3 gives 160 x 90 and option 2 gives 240 x 135. The 20 x 20 case expects 16 and not
// 10, so the render size has a lower limit.
TEST(RenderScale, OffscreenResolutionIsTheRenderSize) {
  auto lib = ztest::LoadFixtureEffect("resolution");
  ASSERT_TRUE(lib);
  struct Case {
    float option;
    int vw, vh;
    float rw, rh;
  };
  for (const Case& c : {Case{0, 320, 180, 320, 180}, Case{1, 320, 180, 320, 180}, Case{3, 320, 180, 160, 90},
                        Case{2, 320, 180, 240, 135}, Case{3, 20, 20, 16, 16}}) {
    SCOPED_TRACE(c.option);
    FrameHarness h(*lib, c.vw, c.vh);
    h.Set("Render_Scale", c.option);
    auto in = h.Upload(ztest::Grey(8, 8, 0.5f));
    ASSERT_EQ(h.Process(in, 0.0), FF_SUCCESS);
    const Picture out = h.Read();
    const float* o = out.At(c.vw / 2, c.vh / 2);
    // Drawn through an 8-bit scaled target when scaled.
    EXPECT_NEAR(o[0], c.rw / 1024.0f, 1.0f / 255.0f);
    // One 8-bit step is worth about 4 pixels of size here, which is far finer than the gap between
    // the expected sizes of the options.
    EXPECT_NEAR(o[1], c.rh / 1024.0f, 1.0f / 255.0f);
  }
}

TEST(RenderScale, BrokenBlitProgramFallsBackToDirectForGood) {
  ztest::FixtureOptions brokenBlit;
  brokenBlit.effect = "resolution";
  brokenBlit.blit = "broken";
  auto lib = ztest::LoadFixture(brokenBlit);
  ASSERT_TRUE(lib);
  // The blit starts building at GL initialisation; its failure may be found there.
  testing::internal::CaptureStdout();
  FrameHarness h(*lib, 320, 180);
  h.Set("Render_Scale", 3.0f);
  auto in = h.Upload(ztest::Grey(8, 8, 0.5f));
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(h.Process(in, 0.1 * i), FF_SUCCESS);
    const Picture out = h.Read();
    const float* o = out.At(100, 100);
    // Full width reads 0.3125 and half width would read 0.15625, so a frame drawn through the
    // scaled target cannot pass.
    EXPECT_NEAR(o[0], 320.0f / 1024.0f, 1e-4f) << "drawn direct at full size";
  }
  const std::string log = testing::internal::GetCapturedStdout();
  size_t count = 0;
  // Each search starts one character after the last hit. Three frames were drawn, so a build tried
  // again in each would be logged more than once.
  for (size_t at = log.find("Fragment Shader error:"); at != std::string::npos;
       at = log.find("Fragment Shader error:", at + 1))
    ++count;
  EXPECT_EQ(count, 1u) << "the blit is not retried";
}

TEST(RenderScale, AutoOnFullHdDrawsDirect) {
  FrameHarness h(1920, 1080, GL_RGBA8);
  auto in = h.Upload(ztest::Grey(64, 36, 0.5f));
  ASSERT_EQ(h.Process(in, 0.0), FF_SUCCESS);
  // The first frame is drawn before this count, so objects made for it are not mistaken for the
  // scaled target.
  const auto afterAuto = zhost::GlObjectCensus::Take();
  h.Set("Render_Scale", 3.0f);
  ASSERT_EQ(h.Process(in, 0.0), FF_SUCCESS);
  const auto afterHalf = zhost::GlObjectCensus::Take();
  EXPECT_EQ(afterHalf.textures, afterAuto.textures + 1) << "the scaled target appears only at 50%";
  EXPECT_EQ(afterHalf.framebuffers, afterAuto.framebuffers + 1);
}

// Follows the texture count while two instances of equal size change their render scale. Targets
// are shared by size, so the count depends on how many different sizes are in use and not on how
// many instances use them.
TEST(Pool, InstancesShareScaledTargetsAndGiveThemBack) {
  ztest::Context();
  const zhost::GlObjectCensus before = zhost::GlObjectCensus::Take();
  auto a = std::make_unique<FrameHarness>(320, 180, GL_RGBA8);
  auto b = std::make_unique<FrameHarness>(320, 180, GL_RGBA8);
  auto inA = a->Upload(ztest::Grey(32, 32, 0.3f));
  auto inB = b->Upload(ztest::Grey(32, 32, 0.6f));
  // A failed ASSERT leaves only this lambda, and the test goes on after it.
  auto frame = [&] {
    ASSERT_EQ(a->Process(inA, 0.2), FF_SUCCESS);
    ASSERT_EQ(b->Process(inB, 0.2), FF_SUCCESS);
  };
  frame();
  // The base already holds both instances and both inputs, so later differences come from scaled
  // targets alone.
  const int base = zhost::GlObjectCensus::Take().textures;
  a->Set("Render_Scale", 3.0f);
  b->Set("Render_Scale", 3.0f);
  frame();
  EXPECT_EQ(zhost::GlObjectCensus::Take().textures, base + 1) << "one shared 160 x 90 entry";
  // b still draws at 160 x 90, so that entry has to stay beside the new one.
  a->Set("Render_Scale", 2.0f);
  frame();
  EXPECT_EQ(zhost::GlObjectCensus::Take().textures, base + 2) << "a moved to a 240 x 135 entry";
  b->Set("Render_Scale", 2.0f);
  frame();
  EXPECT_EQ(zhost::GlObjectCensus::Take().textures, base + 1) << "the old entry was discarded";
  a->Set("Render_Scale", 1.0f);
  frame();
  EXPECT_EQ(zhost::GlObjectCensus::Take().textures, base + 1) << "Full keeps its reference";
  a.reset();
  // The earlier base no longer applies, because the textures a owned went with it. A fresh count
  // is needed before b draws again.
  const int withoutA = zhost::GlObjectCensus::Take().textures;
  ASSERT_EQ(b->Process(inB, 0.3), FF_SUCCESS);
  EXPECT_EQ(zhost::GlObjectCensus::Take().textures, withoutA) << "b still holds the shared entry";
  b.reset();
  EXPECT_EQ(zhost::GlObjectCensus::Take(), before) << zhost::GlObjectCensus::Take().Describe();
}

}  // namespace

namespace {

TEST(FieldGrid, TargetsThatCannotBeMadeFailTheFrameAndAreRetried) {
  auto lib = ztest::LoadFixtureEffect("good");
  ASSERT_TRUE(lib);
  ztest::FixtureOptions failing;
  // Two failures match the two frames expected to fail below. The third shows that a failure is
  // not remembered for good.
  failing.gridFails = 2;
  ztest::UseFixture(failing);  // read by the instance's constructor
  FrameHarness h(*lib, 64, 64);
  ztest::ResetFixture();
  ASSERT_TRUE(h.ok());
  auto in = h.Upload(Smooth(16, 16));
  h.Clear(0.25f, 0.25f, 0.25f, 0.25f);
  EXPECT_EQ(h.Process(in, 0.1), FF_FAIL);
  EXPECT_EQ(h.Process(in, 0.2), FF_FAIL);
  EXPECT_FLOAT_EQ(h.Read().At(10, 10)[0], 0.25f) << "nothing drawn";
  EXPECT_EQ(h.Process(in, 0.3), FF_SUCCESS) << "the third frame makes them";
}

// Bytes held by the 2D textures that exist in the context now (the test's own
// included; callers compare two counts).
double TextureBytes() {
  double bytes = 0;
  GLint previous = 0;
  // The scan rebinds the 2D target, so the caller's binding is saved here and put back at the end.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  // GL offers no list of existing textures, so names are probed one by one. Textures named 4096 or
  // above would not be counted.
  for (GLuint name = 1; name < 4096; ++name) {
    if (!glIsTexture(name)) continue;
    glBindTexture(GL_TEXTURE_2D, name);
    GLint w = 0, h = 0, format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    // Four channels of 32 bits take 16 bytes and of 16 bits 8; every other format is taken as 4.
    // Only level 0 is counted, without mipmaps.
    const double texel = format == GL_RGBA32F ? 16 : format == GL_RGBA16F ? 8 : 4;
    bytes += texel * w * h;
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return bytes;
}

TEST(FieldGrid, ThinViewportsGetABoundedGrid) {
  // A 1 x 1000 strip would ask for a 480 x 480000 grid; the height stops at the cap.
  EXPECT_EQ(zyk::FieldGridHeight(1, 1000), zyk::kMaxFieldGridHeight);
  // The grid is 480 wide and keeps the viewport's shape: 480 x 1920 / 1080 = 853.3, hence 853
  // rows. The cap must not fall below this.
  EXPECT_EQ(zyk::FieldGridHeight(1080, 1920), 853) << "sensible portraits stay exact";
  EXPECT_EQ(zyk::FieldGridHeight(720, 1280), 853);
  EXPECT_EQ(zyk::FieldGridHeight(1080, 1350), 600);
  EXPECT_EQ(zyk::FieldGridHeight(480, 4096), zyk::kMaxFieldGridHeight);
  EXPECT_EQ(zyk::FieldGridHeight(1, 34), zyk::kMaxFieldGridHeight);
  // A 1920 x 1080 output has 270 rows, and 870 / 270 is about 3.2.
  EXPECT_LE(zyk::kMaxFieldGridHeight, 870) << "at most about 3.2 times the 1920 x 1080 grid";
  const auto before = zhost::GlObjectCensus::Take();
  {
    FrameHarness h(64, 64);
    ASSERT_TRUE(h.ok());
    auto in = h.Upload(Smooth(16, 16));
    // The same instance goes from thin to thinner and back to an ordinary size, so the grid has to
    // be remade in both directions.
    for (auto size : {std::pair<int, int>{1, 1000}, {1, 100000}, {64, 64}}) {
      ASSERT_EQ(ztest::Plugin().Resize(h.instance(), size.first, size.second), FF_SUCCESS);
      EXPECT_EQ(h.Process(in, 0.1), FF_SUCCESS) << size.first << " x " << size.second;
      EXPECT_EQ(h.lastStateProblem(), "");
    }
  }
  EXPECT_EQ(zhost::GlObjectCensus::Take().textures, before.textures);
}

// What a host sees: the texture memory an instance makes for its first frame.
// A strip one pixel wide costs no more than a 9 : 16 portrait output, whose
// field grid is the tallest exact one.
TEST(FieldGrid, AThinViewportCostsNoMoreThanAPortrait) {
  ztest::Context();
  // Measures while the harness is still alive; it is destroyed when the lambda returns, so runs do
  // not add up. EXPECT is used because ASSERT cannot be used in a function that returns a value.
  auto grown = [](int w, int h) {
    const double before = TextureBytes();
    FrameHarness harness(w, h, GL_RGBA8);
    EXPECT_TRUE(harness.ok());
    auto in = harness.Upload(Smooth(16, 16));
    EXPECT_EQ(harness.Process(in, 0.1), FF_SUCCESS);
    return TextureBytes() - before;
  };
  // 54 x 96 is 9 : 16 and so has the exact 853-row grid.
  const double portrait = grown(54, 96);
  for (auto size : {std::pair<int, int>{1, 34}, {1, 1000}}) {
    SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
    // The 2% covers a cap slightly above 853 rows: 870 / 853 is 1.0199.
    EXPECT_LE(grown(size.first, size.second), portrait * 1.02);
  }
}

}  // namespace

namespace {

// The steps form one sequence on one instance, since each phase is compared with the one before.
// From 0.98 to 0.02 the bar count rises to 1; from 0.50 to 0.30 it stays; from 0.95 to 0.40 the
// fall is 0.55 and it rises to 2. The host time stays at 0, so the count can come only from the
// phase.
TEST(BeatClock, CountsBarsWhenThePhaseWraps) {
  auto lib = ztest::LoadFixtureEffect("beatclock");
  ASSERT_TRUE(lib);
  FrameHarness h(*lib, 8, 8);
  auto in = h.Upload(ztest::Grey(4, 4, 0.5f));
  struct Step {
    float phase;
    float beatClock;
  };
  // A fall of more than half a bar counts one bar; smaller falls do not.
  const Step steps[] = {{0.10f, 0.10f}, {0.98f, 0.98f}, {0.02f, 1.02f}, {0.50f, 1.50f},
                        {0.30f, 1.30f}, {0.95f, 1.95f}, {0.40f, 2.40f}, {0.0f, 2.0f}};
  for (const Step& s : steps) {
    lib->SetBeat(h.instance(), 120.0f, s.phase);
    ASSERT_EQ(h.Process(in, 0.0), FF_SUCCESS);
    EXPECT_NEAR(h.Read().At(3, 3)[0], s.beatClock, 1e-5f) << "phase " << s.phase;
  }
}

// The limit itself is still off: 4000 x 1000 is exactly four million and expects 0, while 4001 x
// 1000 expects 1.
TEST(InertiaLowPass, SwitchesOnAboveFourMillionRenderPixels) {
  auto lib = ztest::LoadFixtureEffect("lowpass");
  ASSERT_TRUE(lib);
  struct Case {
    int vw, vh;
    float pre;
  };
  for (const Case& c : {Case{4000, 1000, 0.0f}, Case{4001, 1000, 1.0f}, Case{64, 64, 0.0f}}) {
    // The viewport is what counts; the framebuffer behind it can stay small.
    FrameHarness h(*lib, 64, 64);
    // Full size makes render pixels equal viewport pixels; Auto may draw a large viewport smaller
    // and miss the limit.
    h.Set("Render_Scale", 1.0f);
    ASSERT_EQ(lib->Resize(h.instance(), static_cast<uint32_t>(c.vw), static_cast<uint32_t>(c.vh)), FF_SUCCESS);
    h.SetViewport(0, 0, c.vw, c.vh);
    auto in = h.Upload(ztest::Grey(4, 4, 0.5f));
    ASSERT_EQ(h.Process(in, 0.0), FF_SUCCESS);
    EXPECT_EQ(h.Read().At(5, 5)[0], c.pre) << c.vw << " x " << c.vh;
    // Turning Inertia off on a running instance must still give a good frame, also where the
    // low-pass was on.
    h.Set("Inertia", 0.0f);
    ASSERT_EQ(h.Process(in, 0.0), FF_SUCCESS);
  }
}

}  // namespace

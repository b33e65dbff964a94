// Frames drawn with the copies of the main program that leave out switched-off
// wrapper blocks are the frames the full program draws, pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Fixture.h"
#include "tests/support/FrameHarness.h"

namespace {

using ztest::FrameHarness;
using ztest::Picture;

Picture Moving(int w, int h, int frame) {
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const int sx = x - 8 - 4 * frame;
    const bool body = sx >= 0 && sx < 20 && y > 6 && y < h - 6;
    const float g = body ? 0.85f : 0.15f + 0.1f * static_cast<float>((x / 3 + y / 3) % 2);
    o[0] = g;
    o[1] = g * 0.7f;
    o[2] = g * 0.5f;
    o[3] = body ? 1.0f : 0.6f;
  });
}

// A keyed, textured disc swinging fast on transparency: pieces break off its edges.
Picture Keyed(int w, int h, int frame) {
  const float cx = 0.5f + 0.3f * std::sin(0.25f * static_cast<float>(frame));
  return Picture::Make(w, h, [&](int x, int y, float* o) {
    const float dx = ((x + 0.5f) / w - cx) * w / h, dy = (y + 0.5f) / h - 0.5f;
    const bool body = dx * dx + dy * dy < 0.0625f;
    const float g = 0.4f + 0.5f * static_cast<float>((x / 2 + y / 3) % 2);
    o[0] = o[1] = o[2] = body ? g : 0.0f;
    o[3] = body ? 1.0f : 0.0f;
  });
}

// A copy may be built a few frames late; a comparison in which it never drew
// would compare the full program with itself.
constexpr int kMostFramesBeforeTheCopy = 200;

struct FrameRun {
  std::vector<Picture> frames;  // the last two
  int count = 0;                // frames rendered
  uint32_t copyFramesCompared = 0;  // of the last two, those drawn with a copy
};

// With variants, renders until a copy has drawn a frame and then two more (at
// least four in all); without, exactly `count` frames. The last two are kept.
FrameRun Render(bool variants, const std::vector<std::pair<const char*, float>>& settings, const char* effect = "good",
           int count = 0) {
  ztest::FixtureOptions options;
  options.effect = effect;
  options.studio = true;
  options.volumeGate = true;
  options.noVariants = !variants;
  auto lib = ztest::LoadFixture(options);
  FrameHarness h(*lib, 96, 54);
  ztest::ResetFixture();
  EXPECT_TRUE(h.ok());
  for (const auto& s : settings) h.Set(s.first, s.second);
  FrameRun run;
  int end = count > 0 ? count : 4;
  uint32_t copiesBefore = 0;
  for (int f = 0; f < end; ++f) {
    if (f == end - 2) copiesBefore = ztest::FastPathsOf(*lib, h.instance()).mainCopy;
    auto in = h.Upload(Moving(96, 54, f));
    EXPECT_EQ(h.Process(in, 1.0 + f / 30.0), FF_SUCCESS);
    if (f >= end - 2) run.frames.push_back(h.Read());
    if (variants && count == 0 && ztest::FastPathsOf(*lib, h.instance()).mainCopy == 0) {
      if (f + 1 >= kMostFramesBeforeTheCopy) break;
      end = std::max(4, f + 4);
      run.frames.clear();
    }
  }
  run.count = end;
  run.copyFramesCompared = ztest::FastPathsOf(*lib, h.instance()).mainCopy - copiesBefore;
  return run;
}

TEST(MainProgramVariants, DrawWhatTheFullProgramDraws) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    const char* effect = "good";
  };
  const Case cases[] = {
      {"every block off", {{"Inertia", 0.0f}, {"Studio_3D", 0.0f}, {"Motion_Mode", 0.0f}}},
      {"inertia on", {{"Inertia", 2.0f}, {"Studio_3D", 0.0f}}},
      {"studio on", {{"Inertia", 0.0f}, {"Studio_3D", 1.0f}}},
      {"reveal on", {{"Inertia", 0.0f}, {"Motion_Mode", 1.0f}, {"Motion", 1.0f}}},
      {"reveal nearly off, studio at its threshold", {{"Motion", 0.001f}, {"Studio_3D", 0.001f}}},
      {"not-a-number switches", {{"Inertia", std::nanf("")}, {"Studio_3D", std::nanf("")}}},
      // An effect whose volume look is gated on Gain: off, at the threshold, on, not a number.
      {"volume look off", {{"Gain", 0.0f}, {"Scope", 0.0f}}, "volume"},
      {"volume look at its threshold", {{"Gain", 0.001f}, {"Scope", 0.0f}}, "volume"},
      {"volume look on", {{"Gain", 0.8f}, {"Scope", 0.0f}}, "volume"},
      {"volume look not a number", {{"Gain", std::nanf("")}, {"Scope", 0.0f}}, "volume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FrameRun copyRun = Render(true, c.settings, c.effect);
    EXPECT_EQ(copyRun.copyFramesCompared, 2u) << "the compared frames were not drawn with a copy";
    const FrameRun fullRun = Render(false, c.settings, c.effect, copyRun.count);
    EXPECT_EQ(fullRun.copyFramesCompared, 0u);
    const std::vector<Picture>& full = fullRun.frames;
    const std::vector<Picture>& copies = copyRun.frames;
    ASSERT_EQ(full.size(), 2u);
    ASSERT_EQ(full.size(), copies.size());
    for (size_t f = 0; f < full.size(); ++f) {
      float worst = 0;
      for (size_t i = 0; i < full[f].rgba.size(); ++i) {
        const float a = full[f].rgba[i], b = copies[f].rgba[i];
        worst = std::max(worst, std::isnan(a) && std::isnan(b) ? 0.0f : std::fabs(a - b));
      }
      EXPECT_EQ(worst, 0.0f) << "frame " << f;
    }
  }
}

// The drawing program built for one material draws what the general one does.
TEST(MainProgramVariants, DebrisMaterialCopiesDrawWhatTheGeneralProgramDraws) {
  struct Result {
    Picture last;
    int count = 0;
    bool lastByCopy = false;  // the last frame was drawn with the material's copy
  };
  // With copies, at least 40 frames and on until the last one is drawn with the
  // material's copy (a copy may be ready a few frames late); else `count` frames.
  auto render = [](bool copies, float material, int count) {
    // The input as it is, transparency kept: pieces show where the picture is clear.
    ztest::FixtureOptions options;
    options.effect = "debris-alpha";
    options.noVariants = !copies;
    auto lib = ztest::LoadFixture(options);
    FrameHarness h(*lib, 96, 54);
    ztest::ResetFixture();
    EXPECT_TRUE(h.ok());
    h.Set("Scope", 1.0f);
    h.Set("Material", material);
    h.Set("Debris", 1.0f);
    h.Set("Inertia", 0.0f);
    Result r;
    for (int f = 0; f < (count > 0 ? count : 240); ++f) {
      const uint32_t before = ztest::FastPathsOf(*lib, h.instance()).debrisMaterialCopy;
      auto in = h.Upload(Keyed(96, 54, f));
      EXPECT_EQ(h.Process(in, 1.0 + f / 60.0), FF_SUCCESS);
      r.count = f + 1;
      r.lastByCopy = ztest::FastPathsOf(*lib, h.instance()).debrisMaterialCopy == before + 1;
      if (count == 0 && f + 1 >= 40 && r.lastByCopy) break;
    }
    r.last = h.Read();
    return r;
  };
  auto worst = [](const Picture& a, const Picture& b) {
    float w = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) w = std::max(w, std::fabs(a.rgba[i] - b.rgba[i]));
    return w;
  };
  // Solid, Leaf Paper (flutter), Gas Fire (growth, glow share), Sparks
  // (twinkle, streaks) and Digital (grid, blinking).
  for (float material : {3.0f, 4.0f, 7.0f, 9.0f, 11.0f}) {
    SCOPED_TRACE(material);
    const Result copy = render(true, material, 0);
    EXPECT_TRUE(copy.lastByCopy) << "the material's copy never drew";
    const Result general = render(false, material, copy.count);
    EXPECT_FALSE(general.lastByCopy);
    const Result none = render(true, 0.0f, copy.count);
    EXPECT_GT(worst(general.last, none.last), 0.05f) << "pieces are in the picture";
    // The copy's material numbers are constants, and the compiler may regroup
    // a product once a factor is constant (the flutter's phase): a few units in
    // the last place, nothing near one step of an 8-bit output.
    EXPECT_LE(worst(general.last, copy.last), 1e-6f);
  }
}

}  // namespace

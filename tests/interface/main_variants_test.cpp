// Frames drawn with the copies of the main program that leave out switched-off
// wrapper blocks are the frames the full program draws, pixel for pixel.
#include <gtest/gtest.h>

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

std::vector<Picture> Render(bool variants, const std::vector<std::pair<const char*, float>>& settings,
                            const char* effect = "good") {
  setenv("ZYKI_FIXTURE_STUDIO", "1", 1);
  setenv("ZYKI_FIXTURE_VOLUME_GATE", "1", 1);
  if (!variants) setenv("ZYKI_FIXTURE_NO_VARIANTS", "1", 1);
  auto lib = ztest::LoadFixtureEffect(effect);
  FrameHarness h(*lib, 96, 54);
  unsetenv("ZYKI_FIXTURE_STUDIO");
  unsetenv("ZYKI_FIXTURE_NO_VARIANTS");
  unsetenv("ZYKI_FIXTURE_VOLUME_GATE");
  EXPECT_TRUE(h.ok());
  for (const auto& s : settings) h.Set(s.first, s.second);
  // The copy compiles in the background while the first frames draw with the
  // full program; the frames compared come after it is in use.
  std::vector<Picture> frames;
  for (int f = 0; f < 6; ++f) {
    if (f == 4) {
      EXPECT_EQ(ztest::ProgramsCompiling(*lib), 0) << "the copy is ready for the frames compared";
    }
    auto in = h.Upload(Moving(96, 54, f));
    EXPECT_EQ(h.Process(in, 1.0 + f / 30.0), FF_SUCCESS);
    if (f >= 4) frames.push_back(h.Read());
  }
  return frames;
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
    const std::vector<Picture> full = Render(false, c.settings, c.effect);
    const std::vector<Picture> copies = Render(true, c.settings, c.effect);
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
  auto render = [](bool copies, float material) {
    if (!copies) setenv("ZYKI_FIXTURE_NO_VARIANTS", "1", 1);
    // The input as it is, transparency kept: pieces show where the picture is clear.
    auto lib = ztest::LoadFixtureEffect("debris-alpha");
    FrameHarness h(*lib, 96, 54);
    unsetenv("ZYKI_FIXTURE_NO_VARIANTS");
    EXPECT_TRUE(h.ok());
    h.Set("Scope", 1.0f);
    h.Set("Material", material);
    h.Set("Debris", 1.0f);
    h.Set("Inertia", 0.0f);
    for (int f = 0; f < 40; ++f) {
      auto in = h.Upload(Keyed(96, 54, f));
      EXPECT_EQ(h.Process(in, 1.0 + f / 60.0), FF_SUCCESS);
    }
    EXPECT_EQ(ztest::ProgramsCompiling(*lib), 0) << "the last frame drew with the material's copy";
    return h.Read();
  };
  auto worst = [](const Picture& a, const Picture& b) {
    float w = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i) w = std::max(w, std::fabs(a.rgba[i] - b.rgba[i]));
    return w;
  };
  const Picture none = render(true, 0.0f);
  // Solid, Leaf Paper (flutter), Gas Fire (growth, glow share), Sparks
  // (twinkle, streaks) and Digital (grid, blinking).
  for (float material : {3.0f, 4.0f, 7.0f, 9.0f, 11.0f}) {
    SCOPED_TRACE(material);
    const Picture general = render(false, material);
    const Picture copy = render(true, material);
    EXPECT_GT(worst(general, none), 0.05f) << "pieces are in the picture";
    // The copy's material numbers are constants, and the compiler may regroup
    // a product once a factor is constant (the flutter's phase): a few units in
    // the last place, nothing near one step of an 8-bit output.
    EXPECT_LE(worst(general, copy), 1e-6f);
  }
}

}  // namespace
